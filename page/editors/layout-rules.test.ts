import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, FormatKey } from "../state/types";
import { FORMAT_ORDER } from "../compose/geometry";
import { layoutSheet, SCALE_CHARACTERS } from "../compose/sheet-layout";
import { alignmentDraft, fieldRows, layoutVisibility, micrHintText, resetFieldPositions } from "./layout-rules";

function account(changes: Partial<Account> = {}): Account {
  return Object.assign(newAccount("Acme"), changes) as Account;
}

describe("what the Layout tab shows", () => {
  it.each([
    ["middle", "blank", { slotRow: false, secRow: true, custRow: false, micrBlock: true,
      secNote: "Section tops, in inches from the top of the page (match your perforations)", fmtDesc: "Stub, check, stub." }],
    ["three", "blank", { slotRow: true, secRow: true, custRow: false, micrBlock: true,
      secNote: "Check tops, in inches from the top of the page", fmtDesc: "Three full-size checks, no stubs." }],
    ["wallet", "preprinted", { slotRow: true, secRow: true, custRow: false, micrBlock: false,
      secNote: "Check tops, in inches from the top of the page", fmtDesc: "6 in checks, stub on the left." }],
    ["custom", "blank", { slotRow: false, secRow: false, custRow: true, micrBlock: true,
      secNote: "Check tops, in inches from the top of the page", fmtDesc: "Set your own check size and position." }],
  ] as const)("%s on %s stock", (layout, stock, expected) => {
    expect(layoutVisibility(account({ layout, stock }))).toEqual(expected);
  });

  it("dims the blank-stock rows on pre-printed stock and lists every field in order", () => {
    const rows = fieldRows(account({ stock: "preprinted" }));
    expect(rows.map((r) => r.key)).toEqual([
      "date", "payee", "amountNum", "amountWords", "address", "memo", "signature",
      "company", "bank", "checkNo", "fraction", "micr", "sigLine",
    ]);
    expect(rows.filter((r) => r.dim).map((r) => r.key)).toEqual(["company", "bank", "checkNo", "fraction", "micr", "sigLine"]);
    expect(fieldRows(account({ stock: "blank" })).some((r) => r.dim)).toBe(false);
  });
});

describe("Reset field positions", () => {
  it("resets only the current format group and leaves logo and text lines alone", () => {
    const wallet = { payee: { x: 9, y: 9 } };
    const a = account({ layout: "top", fieldsBy: { biz: { payee: { x: 5, y: 5 } }, wallet }, logoPos: { x: 2, y: 2, h: 1 } });
    resetFieldPositions(a);
    expect(a.fieldsBy.biz!.payee).toEqual({ x: 1.2, y: 1.38 });
    expect(a.fieldsBy.wallet).toBe(wallet);
    expect(a.logoPos).toEqual({ x: 2, y: 2, h: 1 });
  });

  it("fits a custom check's fields to its size", () => {
    const a = account({ layout: "custom", custom: { W: 6, H: 2.5, x: 0, y: 0 } });
    resetFieldPositions(a);
    expect(a.fieldsBy.custom!.date).toEqual({ x: 4.05, y: 0.66 });
  });
});

describe("the alignment sheet's printer scale check", () => {
  const sheetFor = (layout: FormatKey, slot = 0) =>
    layoutSheet({ account: account({ layout, slot }), check: alignmentDraft(1001, "2026-03-07"), mode: "test", micrMap: null, fonts: [] });

  it("is 32 characters over a 4 in bar, centred on the paper", () => {
    const s = sheetFor("top");
    expect(SCALE_CHARACTERS).toHaveLength(32);
    expect(SCALE_CHARACTERS[0]).toBe(SCALE_CHARACTERS[31]);
    const bar = s.items.find((i) => i.className === "scalebar")!;
    expect([bar.left, bar.width]).toEqual([2.25, 4]);
  });

  it.each(FORMAT_ORDER.flatMap((layout) => [0, 1, 2].map((slot) => [layout, slot] as const)))(
    "sits in the lower half clear of the check and the note (%s, position %s)", (layout, slot) => {
      const s = sheetFor(layout, slot);
      const box = (cls: string) => s.items.find((i) => i.className === cls)!;
      const top = box("scale").top!;
      const bottom = top + 0.75;
      const frame = box("frame");
      const note = box("testnote");
      expect(top).toBeGreaterThanOrEqual(5.5);
      expect(bottom <= frame.top! || top >= frame.top! + frame.height!).toBe(true);
      expect(bottom <= note.top! || top >= note.top! + 0.8).toBe(true);
    });

  it("stays off ordinary prints", () => {
    const s = layoutSheet({ account: account(), check: alignmentDraft(1001, "2026-03-07"), mode: "print", micrMap: null, fonts: [] });
    expect(s.items.some((i) => i.className.startsWith("scale"))).toBe(false);
  });
});

describe("the MICR row's hint", () => {
  const at = (layout: string, stock: string, x?: number): Account => {
    const a = Object.assign(newAccount("Shop"), { layout, stock }) as Account;
    if (x !== undefined) a.fieldsBy = { [layout === "wallet" ? "wallet" : "biz"]: { micr: { x, y: 3.13 } } } as Account["fieldsBy"];
    return a;
  };
  it.each([
    ["new business account", at("top", "blank"), ""],
    ["new wallet account", at("wallet", "blank"), ""],
    ["a business account kept at the old default", at("top", "blank", 2.94), "set the MICR line's Across to 2.81"],
    ["within half a character", at("top", "blank", 2.87), ""],
    ["a wallet account one character left", at("wallet", "blank", 0.19), "Across to 0.31"],
    ["pre-printed stock, which prints no bank line", at("top", "preprinted", 2.94), ""],
  ])("%s", (_name, a, expected) => {
    const text = micrHintText(a);
    if (expected) expect(text).toContain(expected);
    else expect(text).toBe("");
  });
});
