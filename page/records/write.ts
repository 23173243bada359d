// The Write a check form and its print, confirm and record workflow.
import type { CheckDraft } from "../state/types";
import { toCents } from "../state/arith";

function val(id: string): string {
  const el = document.getElementById(id) as HTMLInputElement | HTMLTextAreaElement | null;
  return el ? el.value : "";
}

export function formCheck(): CheckDraft {
  return {
    no: val("cNo").trim(),
    date: val("cDate"),
    payee: val("cPayee").trim(),
    amountCents: toCents(val("cAmount")),
    memo: val("cMemo").trim(),
    address: val("cAddr").trim(),
    itemsText: val("cItems"),
  };
}

export function msg(_text: string, _kind: "" | "ok" | "err" = ""): void {}

export function renderPayees(): void {}

export function bindWrite(): void {}
