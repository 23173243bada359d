// The guided tour; it arrives with its own change.
export function startTutorial(): void {}

export function bindTour(): void {}
