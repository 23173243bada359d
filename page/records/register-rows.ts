// One row of the register as the page draws it, refilled in place for another check: each cell
// is written only when what it shows changed, since new elements and new text are what the
// browser must style, shape and lay out again.
import { esc, fmtDate, money } from "../state/arith";
import type { CheckRecord } from "../state/types";
import { localDay, reprintTimes } from "./ledger";

/** No., date, payee, memo and amount; then the status and the actions. */
const TEXT_CELLS = 5;

/** A value as the register shows it: nothing for a missing one. */
function plain(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

function actionsHtml(id: string, isVoid: boolean): string {
  const attr = esc(id);
  return [
    isVoid ? "" : `<button type="button" class="link" data-printrow="${attr}">Print</button>`,
    `<button type="button" class="link" data-reprint="${attr}">Edit</button>`,
    isVoid
      ? `<button type="button" class="link" data-void="${attr}">Restore</button>`
      : `<button type="button" class="link danger" data-void="${attr}">Void</button>`,
  ].join("");
}

function pillHtml(r: CheckRecord): string {
  const reprints = reprintTimes(r).map((t) => fmtDate(localDay(t)));
  return (r.status === "void" ? `<span class="pill void">Void</span>` : `<span class="pill">Printed</span>`) +
    (reprints.length ? ` <span class="reprinted">reprinted ${esc(reprints.join(", "))}</span>` : "");
}

/** One drawn row and what its cells show now. */
export interface RowSlot {
  tr: HTMLTableRowElement;
  texts: string[];
  pill: string;
  id: string;
  isVoid: boolean | null;
}

export function spacer(): HTMLTableRowElement {
  const tr = document.createElement("tr");
  tr.className = "pad";
  tr.setAttribute("aria-hidden", "true");
  const td = document.createElement("td");
  td.colSpan = 7;
  tr.append(td);
  return tr;
}

export function newSlot(): RowSlot {
  const tr = document.createElement("tr");
  const cells = Array.from({ length: TEXT_CELLS + 2 }, () => tr.insertCell());
  cells[TEXT_CELLS - 1]!.className = "amt";
  cells[TEXT_CELLS + 1]!.className = "acts";
  return { tr, texts: [], pill: "", id: "", isVoid: null };
}

export function fillSlot(slot: RowSlot, r: CheckRecord): void {
  const isVoid = r.status === "void";
  const id = plain(r.id);
  const cells = slot.tr.cells;
  const texts = [plain(r.no), fmtDate(r.date), plain(r.payee), plain(r.memo), `$${money(r.amountCents)}`];
  for (let i = 0; i < TEXT_CELLS; i++) {
    if (slot.texts[i] !== texts[i]) cells[i]!.textContent = texts[i]!;
  }
  slot.texts = texts;
  const pill = pillHtml(r);
  if (slot.pill !== pill) cells[TEXT_CELLS]!.innerHTML = pill;
  slot.pill = pill;
  const actions = cells[TEXT_CELLS + 1]!;
  if (slot.isVoid !== isVoid) actions.innerHTML = actionsHtml(id, isVoid);
  else if (slot.id !== id) {
    // The same buttons for another check: only the check they act on changes.
    for (const button of actions.children) {
      for (const name of ["data-printrow", "data-reprint", "data-void"]) if (button.hasAttribute(name)) button.setAttribute(name, id);
    }
  }
  slot.id = id;
  slot.isVoid = isVoid;
  if (isVoid) slot.tr.className = "void";
  else slot.tr.removeAttribute("class");
}
