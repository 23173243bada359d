// The guided tour's entry points: the terms start it after their first acceptance, start-up
// when it is switched on, and the Tutorial button.
export function startTutorial(): void {}

export function bindTour(): void {}
