// What the Layout & alignment tab shows for an account, as data: which blocks are visible, the
// notes that depend on the format, and the rows of the field positions table. DOM-free.
import { BLANK_ONLY, FIELD_KEYS, FIELD_LABELS, TRANSIT_FROM_RIGHT, dims, fieldsFor, fmtOf, genericFields, r2, type FieldKey } from "../compose/geometry";
import { storedNumber } from "../state/doc";
import type { Account, CheckDraft } from "../state/types";

export interface LayoutVisibility {
  slotRow: boolean;
  secRow: boolean;
  custRow: boolean;
  micrBlock: boolean;
  secNote: string;
  fmtDesc: string;
}

export function layoutVisibility(a: Account): LayoutVisibility {
  const f = fmtOf(a);
  return {
    slotRow: !f.voucher && !f.custom,
    secRow: !f.custom,
    custRow: !!f.custom,
    micrBlock: a.stock === "blank",
    secNote: f.voucher
      ? "Section tops, in inches from the top of the page (match your perforations)"
      : "Check tops, in inches from the top of the page",
    fmtDesc: f.tag ? f.tag.charAt(0).toUpperCase() + f.tag.slice(1) + "." : "",
  };
}

export interface FieldRow {
  key: FieldKey;
  label: string;
  x: unknown;
  y: unknown;
  /** Blank-stock furniture on pre-printed stock: shown faint, still editable. */
  dim: boolean;
}

export function fieldRows(a: Account): FieldRow[] {
  const fields = fieldsFor(a);
  return FIELD_KEYS.map((key) => ({
    key,
    label: FIELD_LABELS[key],
    x: fields[key].x,
    y: fields[key].y,
    dim: a.stock !== "blank" && BLANK_ONLY.has(key),
  }));
}

/**
 * A warning when the bank line's transit field would not fill positions 43 to 33, where a bank's
 * reader looks for it (5 11/16 in from the check's right edge); half a character off is too far.
 * Only blank stock prints the line.
 */
export function micrHintText(a: Account): string {
  if (a.stock !== "blank") return "";
  const { W } = dims(a);
  const across = storedNumber(fieldsFor(a).micr.x);
  if (Math.abs(W - across - TRANSIT_FROM_RIGHT) <= 1 / 16) return "";
  const wanted = r2(W - TRANSIT_FROM_RIGHT);
  return `Banks read the routing number 5 11/16 in from the check's right edge: set the MICR line's Across to ${wanted} unless your test print shows otherwise.`;
}

/** Puts the current format group's fields back to their defaults; other groups, logo and text stay. */
export function resetFieldPositions(a: Account): void {
  const { W, H } = dims(a);
  fieldsFor(a); // makes sure the group's map exists before it is replaced
  a.fieldsBy[fmtOf(a).group] = genericFields(W, H);
}

/** The sample check the alignment sheet shows in every field. */
export function alignmentDraft(nextNo: number, date: string): CheckDraft {
  return {
    no: String(nextNo),
    date,
    payee: "Sample Payee Company LLC",
    amountCents: 123456,
    memo: "Alignment test",
    address: "1234 Example Street\nAnytown, ST 00000",
    itemsText: "",
  };
}
