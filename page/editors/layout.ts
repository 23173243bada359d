// Layout & alignment seams used by the shell; the layout editor fills these in.

export function layoutVis(): void {}

export function micrStatus(): void {}

/** Rebuilds the field positions table from the active account. */
export function renderFieldTable(): void {}
