import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { CheckDraft, CheckRecord, FormatKey, Payee, StateDoc } from "../state/types";
import { applyRecord, upsertPayee } from "./ledger";

const NOW = new Date("2026-03-07T10:11:12.345Z");

function draft(no: string, changes: Partial<CheckDraft> = {}): CheckDraft {
  return { no, date: "2026-03-07", payee: "Acme", amountCents: 1000, memo: "", address: "", itemsText: "", ...changes };
}

function docWith(changes: { nextNo?: unknown; layout?: FormatKey; slot?: number; checks?: Partial<CheckRecord>[] } = {}): StateDoc {
  const a = Object.assign(newAccount("Main"), { id: "a1" });
  if ("nextNo" in changes) (a as unknown as Record<string, unknown>).nextNo = changes.nextNo;
  if (changes.layout) a.layout = changes.layout;
  if (changes.slot !== undefined) a.slot = changes.slot;
  return {
    accounts: [a], activeId: "a1", payees: [], fonts: [], micrFont: null,
    checks: (changes.checks ?? []).map((c, i) => ({ id: `r${i}`, acctId: "a1", status: "printed", ...c }) as CheckRecord),
  };
}

describe("applyRecord", () => {
  it("overwrites the live record with the same number in place and keeps its id", () => {
    const doc = docWith({ checks: [{ no: "1001", payee: "Old" }, { no: "1002" }] });
    applyRecord(doc, { acctId: "a1", c: draft("1001", { payee: "New" }), savePayee: false }, NOW);
    expect(doc.checks.map((r) => [r.id, r.no, r.payee, r.printedAt])).toEqual([
      ["r0", "1001", "New", "2026-03-07T10:11:12.345Z"],
      ["r1", "1002", undefined, undefined],
    ]);
  });

  it.each<[string, Partial<CheckDraft>, boolean]>([
    ["the same check printed again", {}, true],
    ["a new amount", { amountCents: 1001 }, false],
    ["a new payee", { payee: "Acme Inc" }, false],
    ["a new date", { date: "2026-03-08" }, false],
  ])("the Positive Pay sent mark after %s: kept %s", (_name, changes, kept) => {
    const sent = { ppSent: "2026-03-07T09:00:00.000Z", ppSentAs: "printed" as const };
    const doc = docWith({ checks: [{ ...draft("1001"), ...sent }] });
    applyRecord(doc, { acctId: "a1", c: draft("1001", changes), savePayee: false }, NOW);
    expect(doc.checks).toHaveLength(1);
    expect(doc.checks[0]!.ppSent).toBe(kept ? sent.ppSent : undefined);
    expect(doc.checks[0]!.ppSentAs).toBe(kept ? "printed" : undefined);
  });

  it.each<[string, Partial<CheckRecord>[], string, number]>([
    ["a void record is never reused", [{ no: "1001", status: "void" }], "1001", 2],
    ["0042 is not 42", [{ no: "42" }], "0042", 2],
    ["another account's record is not touched", [{ no: "1001", acctId: "other" }], "1001", 2],
    ["after a restore, the first of two live records is overwritten", [{ no: "7", payee: "first" }, { no: "7", payee: "second" }], "7", 2],
    ["a number stored as a number in a hand-edited backup is the same check", [{ no: 1001 as unknown as string }], "1001", 1],
  ])("%s", (_name, checks, no, count) => {
    const doc = docWith({ checks });
    applyRecord(doc, { acctId: "a1", c: draft(no), savePayee: false }, NOW);
    expect(doc.checks).toHaveLength(count);
  });

  it.each<[string, unknown, string, number]>([
    ["the printed number plus one", 1001, "1001", 1002],
    ["never down when an old number is reprinted", 1010, "1005", 1010],
    ["leading zeros count by value", 40, "0042", 43],
    ["a stored next number that is no number counts as 1", "abc", "5", 6],
  ])("nextNo: %s", (_name, nextNo, no, expected) => {
    const doc = docWith({ nextNo });
    applyRecord(doc, { acctId: "a1", c: draft(no), savePayee: false }, NOW);
    expect(doc.accounts[0]!.nextNo).toBe(expected);
  });

  it.each<[FormatKey, number, number]>([
    ["three", 0, 1],
    ["three", 2, 0],
    ["wallet", 1, 2],
    ["wallet0", 2, 0],
    ["top", 2, 2],
    ["bottom", 1, 1],
    ["custom", 0, 0],
  ])("slot on %s: %i becomes %i", (layout, slot, expected) => {
    const doc = docWith({ layout, slot });
    applyRecord(doc, { acctId: "a1", c: draft("1001"), savePayee: false }, NOW);
    expect(doc.accounts[0]!.slot).toBe(expected);
  });

  it("records nothing when the account is gone", () => {
    const doc = docWith();
    expect(applyRecord(doc, { acctId: "gone", c: draft("1001"), savePayee: true }, NOW)).toBeNull();
    expect([doc.checks, doc.payees]).toEqual([[], []]);
  });

  it("saves the payee only when asked", () => {
    const doc = docWith();
    applyRecord(doc, { acctId: "a1", c: draft("1", { payee: "Zed" }), savePayee: false }, NOW);
    applyRecord(doc, { acctId: "a1", c: draft("2", { payee: "Amy", address: "1 Main St" }), savePayee: true }, NOW);
    expect(doc.payees).toEqual([{ name: "Amy", address: "1 Main St" }]);
  });
});

describe("upsertPayee", () => {
  it.each<[string, Payee[], string, string, Payee[]]>([
    ["adds a new payee in name order", [{ name: "Zed", address: "" }], "Amy", "", [{ name: "Amy", address: "" }, { name: "Zed", address: "" }]],
    ["takes the new letter case and address", [{ name: "acme", address: "old" }], "ACME", "new", [{ name: "ACME", address: "new" }]],
    ["an empty address never clears a saved one", [{ name: "Acme", address: "1 Main St" }], "acme", "", [{ name: "acme", address: "1 Main St" }]],
    ["an empty name is ignored", [], "", "1 Main St", []],
    ["sorts with the locale's comparison, not by code unit", [{ name: "Zoe", address: "" }, { name: "émile", address: "" }], "bob", "", [
      { name: "bob", address: "" }, { name: "émile", address: "" }, { name: "Zoe", address: "" },
    ]],
  ])("%s", (_name, before, name, address, after) => {
    const payees = structuredClone(before);
    upsertPayee(name, address, payees);
    expect(payees).toEqual(after);
  });
});
