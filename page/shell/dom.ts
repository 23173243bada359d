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

/**
 * Writes a status line under a form or in a dialog: its text and whether it reports success or
 * a refusal. The page's one way to say how an action ended. A screen reader announces the line
 * when it changes: a refusal at once, as an alert, anything else when the reader is free.
 */
export function statusLine(line: HTMLElement, text: string, kind: "" | "ok" | "err" = ""): void {
  // The kind comes before the text, so that the text arrives in a region of the right urgency.
  const [role, live] = kind === "err" ? ["alert", "assertive"] : ["status", "polite"];
  if (line.getAttribute("role") !== role) line.setAttribute("role", role);
  if (line.getAttribute("aria-live") !== live) line.setAttribute("aria-live", live);
  line.textContent = text;
  line.className = kind ? `msg ${kind}` : "msg";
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

/** A form control whose value the user edits. */
export type Control = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

export function isControl(t: EventTarget | null): t is Control {
  return t instanceof HTMLInputElement || t instanceof HTMLSelectElement || t instanceof HTMLTextAreaElement;
}

function controlsIn(root: ParentNode): Control[] {
  return all<Control>("input, select, textarea", root);
}

/** The control the user is typing in or choosing with, if it is inside `container`. */
function editedIn(container: HTMLElement): Control | null {
  const active = document.activeElement;
  return isControl(active) && container.contains(active) ? active : null;
}

/**
 * Redraws a container from markup without pulling the control being edited out from under the
 * user: while one of its controls has the focus and the markup has the same controls, only the
 * other controls' values are written; the edited one keeps its text, caret and selection.
 */
export function refill(container: HTMLElement, html: string): void {
  const edited = editedIn(container);
  if (!edited) {
    container.innerHTML = html;
    return;
  }
  const next = document.createElement("template");
  next.innerHTML = html;
  const now = controlsIn(container);
  const wanted = controlsIn(next.content);
  const same = now.length === wanted.length && now.every((c, i) => c.tagName === wanted[i]!.tagName && c.type === wanted[i]!.type);
  if (!same) {
    container.innerHTML = html;
    return;
  }
  now.forEach((control, i) => {
    if (control === edited) return;
    const from = wanted[i]!;
    if (control instanceof HTMLSelectElement && from instanceof HTMLSelectElement) control.innerHTML = from.innerHTML;
    if (control instanceof HTMLInputElement && (control.type === "checkbox" || control.type === "radio")) {
      control.checked = (from as HTMLInputElement).checked;
    } else if (control.value !== from.value) {
      control.value = from.value;
    }
  });
}

/** True when `control` is the one the user is editing: redraws leave its value alone. */
export function isBeingEdited(control: Element): boolean {
  return control === document.activeElement;
}
