import { describe, expect, it } from "vitest";
import { messageStays, type MessageEvent, type ShownMessage } from "./message-life";

describe("a message goes when its cause goes", () => {
  // [the message shown, what happened, whether it stays]
  const cases: Array<[string, ShownMessage, MessageEvent, boolean]> = [
    ["a recorded check, then the next payee typed", { kind: "ok" }, { kind: "edit", field: "cPayee" }, false],
    ["a note, then the next draft begun", { kind: "" }, { kind: "edit", field: "cAmount" }, false],
    ["the too-large amount, then the amount corrected", { kind: "err", field: "cAmount" }, { kind: "edit", field: "cAmount" }, false],
    ["the too-large amount, then the memo typed", { kind: "err", field: "cAmount" }, { kind: "edit", field: "cMemo" }, true],
    // A refusal about the account (no routing number) is not the draft's to correct.
    ["an account refusal, then the payee typed", { kind: "err" }, { kind: "edit", field: "cPayee" }, true],
    ["any message, then another tab", { kind: "err", field: "cAmount" }, { kind: "tab" }, false],
    ["any message, then another account", { kind: "ok" }, { kind: "account" }, false],
  ];
  it.each(cases)("%s", (_what, message, event, stays) => {
    expect(messageStays(message, event)).toBe(stays);
  });
});
