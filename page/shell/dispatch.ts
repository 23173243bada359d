// The one path from a bound control to the state document: read the control, find its row in
// the binding table, and commit what it writes; the commit saves and redraws the slices the row
// touched. Everything a row does is in bindings.ts.
import { A, commit, S } from "../state/store";
import { applyBinding, BINDINGS, type ControlInput } from "./bindings";
import { all, isBeingEdited, isControl, type Control } from "./dom";
import { renderPreview } from "./render";

function isCheckbox(t: Control): t is HTMLInputElement {
  return t instanceof HTMLInputElement && t.type === "checkbox";
}

function readControl(t: Control): ControlInput {
  return {
    id: t.id,
    data: t.dataset,
    type: isCheckbox(t) ? "checkbox" : t instanceof HTMLInputElement && t.type === "number" ? "number" : "text",
    value: t.value,
    checked: isCheckbox(t) && t.checked,
    lineId: t.closest<HTMLElement>("[data-tid]")?.dataset.tid,
  };
}

export function onInput(e: Event): void {
  const t = e.target;
  if (!isControl(t)) return;
  const input = readControl(t);
  const applied = commit((doc) => applyBinding(doc, A(), input), (result) => result?.touched ?? []);
  // The Write tab's own boxes are the check being written, not the document: only the preview follows them.
  if (!applied && t.closest("#tab-write")) renderPreview();
}

/**
 * The bound controls' part of filling the forms: each shows what its row reads from the document,
 * except the one being typed in, which already shows what the user meant.
 */
export function fillBoundControls(): void {
  const a = A();
  for (const row of BINDINGS) {
    if (!row.selector || !row.shown) continue;
    for (const el of all<Control>(row.selector)) {
      if (isBeingEdited(el)) continue;
      const value = row.shown(S, a, el.dataset, el.id);
      // Written only when it differs: a written value makes the browser style the control again,
      // and after most edits nearly every control already shows what it should.
      if (isCheckbox(el)) {
        if (el.checked !== !!value) el.checked = !!value;
      } else {
        const text = value === undefined || value === null ? "" : String(value);
        if (el.value !== text) el.value = text;
      }
    }
  }
}

export function bindDispatcher(): void {
  document.addEventListener("input", onInput);
}
