// Dragging and double-clicking on a preview container; the preview interaction fills this in.
export function bindDrag(_wrap: HTMLElement): void {}
