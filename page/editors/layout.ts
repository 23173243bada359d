// Layout & alignment: the alignment test sheet, and the tab's part of filling the forms.
import { today } from "../state/arith";
import { A } from "../state/store";
import type { CheckDraft } from "../state/types";
import { buildSheet } from "../compose/sheet";
import { printSheet } from "../compose/print";
import { printAllowed } from "../shell/terms";
import { byId } from "../shell/dom";

export function layoutVis(): void {}

export function micrStatus(): void {}

/** Rebuilds the field positions table from the active account. */
export function renderFieldTable(): void {}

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

function printAlignmentTest(): void {
  if (!printAllowed()) return;
  const a = A();
  printSheet(buildSheet(a, alignmentDraft(a.nextNo, today()), "test"));
}

export function bindLayout(): void {
  byId("btnTest").addEventListener("click", printAlignmentTest);
}
