// Small typed helpers for the page's fixed elements.

export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const el = document.getElementById(id);
  if (!el) throw new Error(`The page has no element #${id}.`);
  return el as T;
}

/** Like byId, for elements whose absence is normal (a part of the page that is not always there). */
export function maybeId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export function all<T extends Element = HTMLElement>(selector: string, root: ParentNode = document): T[] {
  return Array.from(root.querySelectorAll<T>(selector));
}

/** Switches tabs the way a user does, so that the tab's own renders run. */
export function showTab(name: string): void {
  document.querySelector<HTMLButtonElement>(`.tabs [data-tab="${name}"]`)?.click();
}

/** Shows an image element with `src`, or hides it and drops its source when there is none. */
export function showImage(id: string, src: string | null | undefined): void {
  const img = byId<HTMLImageElement>(id);
  if (src) {
    img.src = src;
    img.hidden = false;
  } else {
    img.hidden = true;
    img.removeAttribute("src");
  }
}

/**
 * Sets an element's text only when it differs: writing the same text still makes the browser lay
 * the page out again, which on every keystroke adds up.
 */
export function setText(el: HTMLElement, text: string): void {
  if (el.textContent !== text) el.textContent = text;
}
