// How long the Write tab's status line keeps what it says: a message goes when its cause goes.
// A report of something done ("Check 1001 recorded") goes when the next draft begins; a refusal
// tied to a box goes when that box is edited (the user is correcting it, and Print checks again),
// one about the account stays while the draft changes; everything goes with another tab or another account, where it no longer describes what is
// shown. No DOM here.

/** The Write form's boxes a refusal can point at. */
export const DRAFT_FIELDS = ["cNo", "cDate", "cPayee", "cAmount", "cMemo", "cAddr", "cItems"] as const;
export type DraftField = (typeof DRAFT_FIELDS)[number];

export interface ShownMessage {
  kind: "" | "ok" | "err";
  /** The box whose value caused a refusal, if one did. */
  field?: DraftField;
}

export type MessageEvent = { kind: "edit"; field: DraftField } | { kind: "tab" } | { kind: "account" };

export function messageStays(message: ShownMessage, event: MessageEvent): boolean {
  if (event.kind !== "edit") return false;
  return message.kind === "err" && message.field !== event.field;
}
