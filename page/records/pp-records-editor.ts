// The header and trailer records of a fixed-width Positive Pay format in the format editor: one
// table of fields for each. The file writer (positive-pay.ts) turns them into bytes.
import { esc } from "../state/arith";
import { newPart, PP_CREATED_FORMATS, PP_RECORD_FIELD_LABELS, PP_RECORD_FIELDS, setPartValue } from "../state/pp-templates";
import type { PpRecordField, PpRecordPart, PpTemplate } from "../state/types";
import { all, byId, refill } from "../shell/dom";

type RecordKey = "headerRecord" | "trailerRecord";

function title(field: PpRecordField): string {
  const label = PP_RECORD_FIELD_LABELS[field];
  return label.charAt(0).toUpperCase() + label.slice(1);
}

function options(values: readonly string[], selected: string, label: (v: string) => string = (v) => v): string {
  return values.map((v) => `<option value="${esc(v)}"${v === selected ? " selected" : ""}>${esc(label(v))}</option>`).join("");
}

function partRow(p: PpRecordPart, i: number, count: number, name: string): string {
  const n = `${name} field ${i + 1}`;
  const detail =
    p.field === "constant" ? `<input type="text" data-part="value" value="${esc(p.value)}" aria-label="${n} text" maxlength="40">`
    : p.field === "created" ? `<select data-part="format" aria-label="${n} format">${options(PP_CREATED_FORMATS, p.format)}</select>`
    : "";
  return (
    `<tr data-index="${i}"><td><select data-part="field" aria-label="${n} holds">${options(PP_RECORD_FIELDS, p.field, (f) => title(f as PpRecordField))}</select></td>` +
    `<td><input type="number" data-part="width" min="0" max="200" step="1" value="${p.width}" aria-label="${n} width"></td>` +
    `<td><select data-part="align" aria-label="${n} alignment">${options(["left", "right"], p.align, (v) => (v === "left" ? "Left" : "Right"))}</select></td>` +
    `<td><select data-part="pad" aria-label="${n} fill">${options([" ", "0"], p.pad, (v) => (v === "0" ? "Zeros" : "Spaces"))}</select></td>` +
    `<td>${detail}</td>` +
    `<td class="acts"><button type="button" class="link" data-move="-1" aria-label="Move ${n} up"${i === 0 ? " disabled" : ""}>Up</button>` +
    `<button type="button" class="link" data-move="1" aria-label="Move ${n} down"${i === count - 1 ? " disabled" : ""}>Down</button>` +
    `<button type="button" class="link danger" data-remove aria-label="Remove ${n}">Remove</button></td></tr>`
  );
}

function boxes(): HTMLElement[] {
  return [byId("ppRecHeader"), byId("ppRecTrailer")];
}

function nameOf(box: HTMLElement): string {
  return box.dataset.record === "headerRecord" ? "Header" : "Trailer";
}

/** Fills both tables from the template. */
export function renderRecords(t: PpTemplate | undefined): void {
  for (const box of boxes()) {
    const parts = t ? t[box.dataset.record as RecordKey] : [];
    refill(box.querySelector("tbody")!,
      parts.map((p, i) => partRow(p, i, parts.length, nameOf(box))).join("") ||
      `<tr><td colspan="6" class="empty">No ${nameOf(box).toLowerCase()} record.</td></tr>`);
    for (const el of all<HTMLButtonElement | HTMLSelectElement>("[data-add-part], .pp-add-part", box)) el.disabled = !t;
  }
}

/**
 * Binds both tables. `chosen` gives the template being edited; `change` runs a write of it
 * through the store's commit (false from the write: nothing changed), which redraws the dialog.
 */
export function bindRecords(chosen: () => PpTemplate | undefined, change: (write: () => boolean | void) => void): void {
  for (const box of boxes()) {
    const key = box.dataset.record as RecordKey;
    box.querySelector<HTMLSelectElement>(".pp-add-part")!.innerHTML = options(PP_RECORD_FIELDS, "filler", (f) => title(f as PpRecordField));
    const partAt = (el: Element): PpRecordPart | undefined => {
      const row = el.closest<HTMLElement>("tr[data-index]");
      return row ? chosen()?.[key][Number(row.dataset.index)] : undefined;
    };
    box.addEventListener("input", (e) => {
      const el = e.target as HTMLInputElement | HTMLSelectElement;
      const part = partAt(el);
      const member = el.dataset.part;
      if (!part || !member) return;
      change(() => setPartValue(part, member, el.value));
    });
    box.addEventListener("click", (e) => {
      const t = chosen();
      const button = (e.target as Element).closest<HTMLButtonElement>("button");
      if (!t || !button) return;
      const parts = t[key];
      if (button.dataset.addPart !== undefined) {
        const field = box.querySelector<HTMLSelectElement>(".pp-add-part")!.value as PpRecordField;
        return change(() => void parts.push(newPart(field)));
      }
      const row = button.closest<HTMLElement>("tr[data-index]");
      if (!row) return;
      const index = Number(row.dataset.index);
      if (button.dataset.move) {
        const to = index + Number(button.dataset.move);
        if (to < 0 || to >= parts.length) return;
        change(() => void parts.splice(to, 0, parts.splice(index, 1)[0]!));
      } else if (button.dataset.remove !== undefined) change(() => void parts.splice(index, 1));
    });
  }
}
