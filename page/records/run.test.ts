import { describe, expect, it } from "vitest";
import { newAccount, normalize } from "../state/doc";
import type { Account, CheckDraft, CheckRecord, FormatKey, RunCheck, StateDoc } from "../state/types";
import { applyRecord } from "./ledger";
import { backupText, importedDocument } from "./backup-file";
import { addToRun, confirmRun, nextFreeNo, planSheets, removeFromRun, runMessage, runOf, runSummary, type SpoiledChoice } from "./run";

const NOW = new Date("2026-03-07T10:11:12.345Z");

function account(changes: Partial<Account> = {}): Account {
  return Object.assign(newAccount("Main"), { id: "a1" }, changes) as Account;
}

function draft(no: string, payee = `Payee ${no}`): CheckDraft {
  return { no, date: "2026-03-07", payee, amountCents: Number(no) * 100, memo: "", address: `${payee} street`, itemsText: "" };
}

function docWith(a: Account, numbers: string[], checks: Partial<CheckRecord>[] = []): StateDoc {
  const doc: StateDoc = {
    accounts: [a, account({ id: "b2", name: "Other" })], activeId: a.id, payees: [], fonts: [], micrFont: null,
    checks: checks.map((c, i) => ({ id: `r${i}`, acctId: a.id, status: "printed", ...c }) as CheckRecord),
  };
  for (const no of numbers) addToRun(doc, a, draft(no), true);
  return doc;
}

/** Sheets as lists of slots, "-" for a sheet of one check with no position. */
function slots(a: Account, count: number): string[] {
  return planSheets(a, count).map((sheet) => sheet.map((p) => (p.slot === undefined ? "-" : String(p.slot))).join(""));
}

describe("which sheet and position each check of a run prints on", () => {
  it.each<[string, FormatKey, number, number, string[]]>([
    ["five from the top of a three-per-page sheet", "three", 0, 5, ["012", "01"]],
    ["five from the middle position", "three", 1, 5, ["12", "012"]],
    ["one at the bottom", "wallet", 2, 1, ["2"]],
    ["three from the bottom fill three sheets", "wallet0", 2, 3, ["2", "01"]],
    ["exactly two full sheets", "three", 0, 6, ["012", "012"]],
    ["a slot out of range counts as the last position", "three", 7, 2, ["2", "0"]],
    ["voucher: one check to a sheet", "top", 2, 3, ["-", "-", "-"]],
    ["custom size: one check to a sheet", "custom", 1, 2, ["-", "-"]],
    ["an empty run prints nothing", "three", 0, 0, []],
  ])("%s", (_name, layout, slot, count, expected) => {
    expect(slots(account({ layout, slot }), count)).toEqual(expected);
  });

  it("says how the run will print", () => {
    const run = docWith(account(), ["1", "2"]).run!;
    expect(runSummary(account({ layout: "three", slot: 1 }), run)).toBe("2 checks, $3.00. Prints on 1 sheet, starting at the middle position.");
    expect(runSummary(account({ layout: "three", slot: 2 }), run)).toBe("2 checks, $3.00. Prints on 2 sheets, starting at the bottom position.");
    expect(runSummary(account({ layout: "bottom" }), run.slice(0, 1))).toBe("1 check, $1.00. Prints on 1 sheet, one check to a sheet.");
  });
});

describe("the run's numbers", () => {
  it.each<[string, unknown, string[], number]>([
    ["an empty run offers the account's next number", 1001, [], 1001],
    ["past the last number waiting in the run", 1001, ["1001", "1002"], 1003],
    ["the account's next number when it is already higher", 1010, ["1001"], 1010],
    ["a broken next number counts as 1", "x", [], 1],
    ["a number that is not digits is passed over", 5, ["abc"], 5],
  ])("%s", (_name, nextNo, numbers, expected) => {
    const a = account({ nextNo: nextNo as number });
    expect(nextFreeNo(a, docWith(a, numbers).run ?? [])).toBe(expected);
  });

  it.each<[string, number, string[]]>([
    ["the first: the others move up one number", 0, ["1002:1001", "1003:1002"]],
    ["the middle", 1, ["1001:1001", "1003:1002"]],
    ["the last: nothing moves", 2, ["1001:1001", "1002:1002"]],
  ])("removing %s, leaving no hole", (_name, index, expected) => {
    const a = account();
    const doc = docWith(a, ["1001", "1002", "1003"]);
    addToRun(doc, doc.accounts[1]!, draft("77"), false);
    const gone = removeFromRun(doc, doc.run![index]!.id);
    expect(gone?.payee).toBe(`Payee ${1001 + index}`);
    // Each check keeps its payee; the numbers close up. The other account's run is untouched.
    expect(runOf(doc, "a1").map((r) => `${r.payee.slice(6)}:${r.no}`)).toEqual(expected);
    expect(runOf(doc, "b2").map((r) => r.no)).toEqual(["77"]);
    expect(removeFromRun(doc, "gone")).toBeNull();
  });
});

describe("what a confirmed run records", () => {
  /** The same checks printed one at a time and answered yes, then the spoiled ones voided in the register. */
  function singlePrints(a: Account, numbers: string[], spoiled: string[], existing: Partial<CheckRecord>[] = []): StateDoc {
    const doc = docWith(a, [], existing);
    for (const no of numbers) applyRecord(doc, { acctId: "a1", c: draft(no), savePayee: true }, NOW);
    for (const no of spoiled) doc.checks.find((r) => r.no === no && r.status !== "void")!.status = "void";
    return doc;
  }

  const strip = (doc: StateDoc) => ({
    checks: doc.checks.map(({ id, ...r }) => ({ ...r, kept: /^r[0-9]$/.test(id) ? id : "new" })),
    payees: doc.payees,
    nextNo: doc.accounts[0]!.nextNo,
    slot: doc.accounts[0]!.slot,
  });

  it.each<[string, FormatKey, number, boolean[], SpoiledChoice, number]>([
    ["all ticked, three-per-page from the middle", "three", 1, [true, true, true, true, true], "drop", 0],
    ["one spoiled and voided", "three", 0, [true, true, false, true, true], "drop", 2],
    ["one spoiled, kept for a reprint", "wallet", 0, [true, false, true], "reprint", 0],
    ["none ticked", "three", 2, [false, false], "drop", 1],
    ["voucher: the position never moves", "middle", 1, [true, false, true], "drop", 1],
  ])("%s: as single prints and voids would leave it", (_name, layout, slot, ticks, choice, slotAfter) => {
    const numbers = ticks.map((_, i) => String(1001 + i));
    const spoiled = numbers.filter((_, i) => !ticks[i]);
    const existing = [{ no: "1002", payee: "Older", printedAt: "2025-01-01T00:00:00.000Z" }];
    const doc = docWith(account({ layout, slot }), numbers, existing);
    const outcome = confirmRun(doc, { acctId: "a1", checks: doc.run!.map((r) => ({ ...r })) }, ticks, choice, NOW);

    expect(strip(doc)).toEqual(strip(singlePrints(account({ layout, slot }), numbers, spoiled, existing)));
    expect(doc.accounts[0]!.slot).toBe(slotAfter);
    expect(outcome?.recorded).toEqual(numbers.filter((_, i) => ticks[i]));
    expect(outcome?.voided).toEqual(spoiled);
    // Kept checks take the numbers after the whole job; nothing else stays in the run.
    const next = Number(numbers[numbers.length - 1]) + 1;
    const kept = choice === "reprint" ? spoiled.map((no, i) => `Payee ${no}:${next + i}`) : [];
    expect(runOf(doc, "a1").map((r) => `${r.payee}:${r.no}`)).toEqual(kept);
  });

  it("leaves another account's run alone, and records nothing for an account that is gone", () => {
    const doc = docWith(account(), ["1001"]);
    addToRun(doc, doc.accounts[1]!, draft("5"), false);
    const job = { acctId: "a1", checks: runOf(doc, "a1").map((r) => ({ ...r })) };
    confirmRun(doc, job, [true], "drop", NOW);
    expect(doc.run!.map((r) => r.acctId)).toEqual(["b2"]);

    const gone = docWith(account(), ["1001"]);
    gone.accounts.shift();
    expect(confirmRun(gone, { acctId: "a1", checks: [] }, [], "drop", NOW)).toBeNull();
    expect(gone.checks).toEqual([]);
  });

  it.each<[string, boolean[], SpoiledChoice, string]>([
    ["all printed", [true, true, true], "drop", "Checks 1001, 1002 and 1003 recorded. Next check is 1004."],
    ["one voided", [true, false, true], "drop",
      "Checks 1001 and 1003 recorded. Check 1002 recorded as void (spoiled in printing). Next check is 1004."],
    ["two kept", [false, true, false], "reprint",
      "Check 1002 recorded. Checks 1001 and 1003 recorded as void (spoiled in printing). They stay in the run as 1004 and 1005, to print again. Next check is 1006."],
  ])("the message when %s", (_name, ticks, choice, text) => {
    const doc = docWith(account(), ["1001", "1002", "1003"]);
    const outcome = confirmRun(doc, { acctId: "a1", checks: doc.run!.map((r) => ({ ...r })) }, ticks, choice, NOW)!;
    expect(runMessage(outcome)).toBe(text);
  });
});

describe("the run in the stored document", () => {
  it("normalize repairs it: a list of records of existing accounts, text fields as text", () => {
    const doc = {
      accounts: [{ id: "a1", name: "Main" }], activeId: "a1",
      run: [
        { id: "k1", acctId: "a1", no: 1001, date: "2026-03-07", payee: "Kept", amountCents: "150", memo: null, savePayee: false },
        "not a check",
        { id: "k2", acctId: "gone", no: "9", payee: "Account deleted" },
        { acctId: "a1", no: "1002", payee: "No id", amountCents: { bad: 1 } },
      ],
    } as unknown as StateDoc;
    normalize(doc);
    const run = doc.run as RunCheck[];
    expect(run.map((r) => [r.no, r.payee, r.amountCents, r.memo, r.address, r.savePayee])).toEqual([
      ["1001", "Kept", 150, "", "", false],
      ["1002", "No id", NaN, "", "", true],
    ]);
    expect(run[1]!.id).toMatch(/^[0-9a-z]+$/);
    expect(normalize({ accounts: [{ id: "a1" }], activeId: "a1", run: "x" } as unknown as StateDoc).run).toEqual([]);
    expect("run" in normalize({ accounts: [{ id: "a1" }], activeId: "a1" } as unknown as StateDoc)).toBe(false);
  });

  it("travels in a backup", () => {
    const doc = docWith(account(), ["1001", "1002"]);
    const back = importedDocument(backupText(doc), undefined);
    expect(back?.run).toEqual(doc.run);
  });
});
