// The Write tab's form as the rest of the page reads it: the check being written and the form's
// status line. A leaf: it imports no feature, so any feature may use it.
import { toCents } from "../state/arith";
import type { CheckDraft } from "../state/types";
import { byId, statusLine } from "../shell/dom";
import { messageStays, type DraftField, type MessageEvent, type ShownMessage } from "./message-life";

type Field = HTMLInputElement | HTMLTextAreaElement;
const field = (id: string) => byId<Field>(id);

export function formCheck(): CheckDraft {
  return {
    no: field("cNo").value.trim(),
    date: field("cDate").value,
    payee: field("cPayee").value.trim(),
    amountCents: toCents(field("cAmount").value),
    memo: field("cMemo").value.trim(),
    address: field("cAddr").value.trim(),
    itemsText: field("cItems").value,
  };
}

let shown: ShownMessage = { kind: "" };

/** Writes the form's status line; a refusal names the box at fault, so that correcting it clears it. */
export function msg(text: string, kind: "" | "ok" | "err" = "", field?: DraftField): void {
  const line = byId("formMsg");
  shown = field ? { kind, field } : { kind };
  statusLine(line, text, kind);
  // The line sits under a long form: a refusal or a "recorded" nobody sees is no message.
  if (text && line.getClientRects().length) line.scrollIntoView({ block: "nearest" });
}

/** Something happened that may take away the cause of what the status line says. */
export function messageEvent(event: MessageEvent): void {
  if (byId("formMsg").textContent && !messageStays(shown, event)) msg("");
}
