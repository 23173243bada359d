import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, FormatKey } from "../state/types";
import {
  BLANK_ONLY, FIELD_LABELS, FORMATS, FORMAT_ORDER, dims, fieldsFor, genericFields, geo, micrStyleOf, r2, topsFor,
  type FieldKey, type SheetGeometry,
} from "./geometry";

function account(changes: Record<string, unknown> = {}): Account {
  return Object.assign(newAccount("Test"), changes) as Account;
}

// Positions are hundredths of an inch on paper; anything closer than a thousandth is the same spot.
function expectGeometry(actual: SheetGeometry, expected: SheetGeometry, row: string): void {
  const round = (n: number) => Math.round(n * 1000) / 1000;
  const norm = (g: SheetGeometry) => ({
    top: round(g.top), left: round(g.left), W: round(g.W), H: round(g.H),
    cuts: g.cuts.map(round), vcut: g.vcut === null ? null : round(g.vcut),
    stubs: g.stubs.map((s) => ({ kind: s.kind, x: round(s.x), y: round(s.y), w: round(s.w) })),
  });
  expect(norm(actual), row).toEqual(norm(expected));
}

describe("r2", () => {
  it.each([
    [2.9375, 2.94],
    [-2.5625, -2.56], // −256.25 hundredths: the half goes toward positive infinity
    [1.005, 1], // 100.49999… in binary, so no rounding up
    [7.35, 7.35],
    [0, 0],
  ])("r2(%s) = %s", (n, out) => expect(r2(n)).toBe(out));
});

describe("format table", () => {
  it("keeps the exact values of like formats apart", () => {
    expect(FORMATS.top.tops).toEqual([0, 3.5, 7]);
    expect(FORMATS.middle.tops).toEqual([0, 3.5, 7]);
    expect(FORMATS.bottom.tops).toEqual([0, 3.667, 7.333]);
    expect(FORMATS.three.tops).toEqual([0, 3.667, 7.333]);
    expect([FORMATS.wallet.H, FORMATS.wallet0.H]).toEqual([2.833, 2.81]);
    expect(FORMATS.wallet0.tops).toEqual([0, 3.667, 7.333]);
    expect([FORMATS.wallet.x, FORMATS.wallet0.x]).toEqual([2.5, 1.25]);
    expect(FORMATS.custom).toEqual({ name: "Custom size", tag: "set your own check size and position", group: "custom", custom: true });
  });

  it("lists formats, labels and blank-only keys in their order", () => {
    expect(FORMAT_ORDER).toEqual(["top", "middle", "bottom", "three", "wallet", "wallet0", "custom"]);
    expect(Object.keys(FORMATS).sort()).toEqual([...FORMAT_ORDER].sort());
    expect(Object.entries(FIELD_LABELS)).toEqual([
      ["date", "Date"], ["payee", "Pay to"], ["amountNum", "Amount ($)"], ["amountWords", "Amount in words"],
      ["address", "Mailing address"], ["memo", "Memo"], ["signature", "Signature image"],
      ["company", "Business name (blank stock)"], ["bank", "Bank name (blank stock)"],
      ["checkNo", "Check number (blank stock)"], ["fraction", "Fractional code (blank stock)"],
      ["micr", "MICR line, routing start (blank stock)"], ["sigLine", "Signature line (blank stock)"],
    ]);
    expect([...BLANK_ONLY].sort()).toEqual(["bank", "checkNo", "company", "fraction", "micr", "sigLine"]);
  });
});

describe("genericFields", () => {
  // key: [biz 8.5 × 3.5], [wallet 6 × 2.833], [wallet0 6 × 2.81]
  const worked: Record<FieldKey, [number, number][]> = {
    company: [[0.45, 0.3], [0.25, 0.18], [0.25, 0.18]],
    bank: [[3.55, 0.3], [2.51, 0.18], [2.51, 0.18]],
    checkNo: [[7.35, 0.3], [4.85, 0.18], [4.85, 0.18]],
    fraction: [[7.35, 0.52], [4.85, 0.4], [4.85, 0.4]],
    date: [[6.55, 0.92], [4.05, 0.75], [4.05, 0.74]],
    payee: [[1.2, 1.38], [1, 1.12], [1, 1.11]],
    amountNum: [[7.05, 1.38], [4.55, 1.12], [4.55, 1.11]],
    amountWords: [[0.45, 1.76], [0.25, 1.42], [0.25, 1.41]],
    address: [[1, 1.98], [0.8, 1.64], [0.8, 1.63]],
    memo: [[0.8, 2.65], [0.6, 1.99], [0.6, 1.97]],
    signature: [[5.45, 2.19], [2.95, 1.63], [2.95, 1.61]],
    sigLine: [[5.2, 2.72], [2.7, 2.05], [2.7, 2.03]],
    micr: [[2.81, 3.13], [0.31, 2.46], [0.31, 2.44]],
  };
  const sizes: [string, number, number][] = [["biz", 8.5, 3.5], ["wallet", 6, 2.833], ["wallet0", 6, 2.81]];

  sizes.forEach(([name, W, H], column) => {
    it(`gives the worked defaults for ${name} (${W} × ${H})`, () => {
      const fields = genericFields(W, H);
      const expected = Object.fromEntries(
        Object.entries(worked).map(([key, cols]) => [key, { x: cols[column]![0], y: cols[column]![1] }]),
      );
      expect(fields).toEqual(expected);
    });
  });

  it("switches margin and top row exactly at 7.5 in wide and above 3 in high", () => {
    expect(genericFields(7.5, 3).company).toEqual({ x: 0.45, y: 0.18 });
    expect(genericFields(7.49, 3.01).company).toEqual({ x: 0.25, y: 0.3 });
  });

  it("does not clamp a narrow check", () => {
    expect(genericFields(3, 2).micr).toEqual({ x: -2.69, y: 1.63 });
  });

  it("makes new objects on every call", () => {
    const a = genericFields(8.5, 3.5);
    a.date.x = 99;
    expect(genericFields(8.5, 3.5).date.x).toBe(6.55);
  });
});

describe("dims and fmtOf fallbacks", () => {
  it.each<[string, Record<string, unknown>, { W: number; H: number }]>([
    ["an unknown layout reads as top", { layout: "legal" }, { W: 8.5, H: 3.5 }],
    ["wallet0", { layout: "wallet0" }, { W: 6, H: 2.81 }],
    ["custom size", { layout: "custom", custom: { W: 7, H: 3, x: 0, y: 0 } }, { W: 7, H: 3 }],
    ["custom sizes held as text", { layout: "custom", custom: { W: "7.25", H: "3.1" } }, { W: 7.25, H: 3.1 }],
    ["empty width, zero height", { layout: "custom", custom: { W: "", H: 0, x: 0, y: 0 } }, { W: 8.5, H: 3.5 }],
    ["non-numeric size", { layout: "custom", custom: { W: "wide", H: null } }, { W: 8.5, H: 3.5 }],
  ])("%s", (_name, changes, expected) => {
    expect(dims(account(changes))).toEqual(expected);
  });
});

describe("topsFor", () => {
  it.each<[string, Record<string, unknown>, number[]]>([
    ["format tops without an override", { layout: "three" }, [0, 3.667, 7.333]],
    ["a two-entry override is ignored", { layout: "three", tops: { three: [0, 3.5] } }, [0, 3.667, 7.333]],
    ["a three-entry override of texts is used as numbers", { layout: "three", tops: { three: ["0.1", "3.6", "7.2"] } }, [0.1, 3.6, 7.2]],
    ["an override for another format is not used", { layout: "top", tops: { three: [1, 2, 3] } }, [0, 3.5, 7]],
    ["custom has none, even with an override", { layout: "custom", tops: { custom: [1, 2, 3] } }, []],
  ])("%s", (_name, changes, expected) => {
    expect(topsFor(account(changes))).toEqual(expected);
  });

  it("hands out a copy that callers may change", () => {
    const a = account({ layout: "top", tops: { middle: [0, 3, 6] } });
    topsFor(a).push(9);
    topsFor(a)[0] = 5;
    expect(FORMATS.top.tops).toEqual([0, 3.5, 7]);
    const m = account({ layout: "middle", tops: { middle: [0, 3, 6] } });
    topsFor(m)[1] = 1;
    expect(m.tops.middle).toEqual([0, 3, 6]);
  });
});

describe("geo", () => {
  const voucher = (y: number) => ({ kind: "voucher" as const, x: 0.45, y, w: 7.6 });
  const biz = { left: 0, W: 8.5, H: 3.5, vcut: null };
  const cases: [string, Record<string, unknown>, SheetGeometry][] = [
    ["top", { layout: "top" }, { ...biz, top: 0, cuts: [3.5, 7], stubs: [voucher(3.9), voucher(7.4)] }],
    ["unknown layout as top", { layout: "nope" }, { ...biz, top: 0, cuts: [3.5, 7], stubs: [voucher(3.9), voucher(7.4)] }],
    ["middle", { layout: "middle" }, { ...biz, top: 3.5, cuts: [3.5, 7], stubs: [voucher(0.4), voucher(7.4)] }],
    ["bottom", { layout: "bottom" }, { ...biz, top: 7.333, cuts: [3.667, 7.333], stubs: [voucher(0.4), voucher(4.067)] }],
    ["voucher ignores slot", { layout: "top", slot: 2 }, { ...biz, top: 0, cuts: [3.5, 7], stubs: [voucher(3.9), voucher(7.4)] }],
    ["three slot 0", { layout: "three", slot: 0 }, { ...biz, top: 0, cuts: [3.667, 7.333], stubs: [] }],
    ["three slot 1", { layout: "three", slot: 1 }, { ...biz, top: 3.667, cuts: [3.667, 7.333], stubs: [] }],
    ["three slot 2", { layout: "three", slot: 2 }, { ...biz, top: 7.333, cuts: [3.667, 7.333], stubs: [] }],
    ["three slot 5 goes to the bottom", { layout: "three", slot: 5 }, { ...biz, top: 7.333, cuts: [3.667, 7.333], stubs: [] }],
    ["three empty slot goes to the top", { layout: "three", slot: "" }, { ...biz, top: 0, cuts: [3.667, 7.333], stubs: [] }],
    ["three missing slot", { layout: "three", slot: undefined }, { ...biz, top: 0, cuts: [3.667, 7.333], stubs: [] }],
    ["three negative slot", { layout: "three", slot: -1 }, { ...biz, top: 0, cuts: [3.667, 7.333], stubs: [] }],
    ["three with a text override", { layout: "three", slot: 1, tops: { three: ["0", "3.6", "7.2"] } }, { ...biz, top: 3.6, cuts: [3.6, 7.2], stubs: [] }],
    ...[0, 1, 2].map((slot): [string, Record<string, unknown>, SheetGeometry] => {
      const top = [0, 2.833, 5.667][slot]!;
      return [`wallet slot ${slot}`, { layout: "wallet", slot }, {
        top, left: 2.5, W: 6, H: 2.833, cuts: [2.833, 5.667], vcut: 2.5,
        stubs: [{ kind: "side", x: 0.18, y: top + 0.22, w: 2.1 }],
      }];
    }),
    ...[0, 1, 2].map((slot): [string, Record<string, unknown>, SheetGeometry] => [
      `wallet0 slot ${slot}`, { layout: "wallet0", slot },
      { top: [0, 3.667, 7.333][slot]!, left: 1.25, W: 6, H: 2.81, cuts: [3.667, 7.333], vcut: null, stubs: [] },
    ]),
    ["custom", { layout: "custom", custom: { W: 6.5, H: 3, x: 1, y: 2 } }, { top: 2, left: 1, W: 6.5, H: 3, cuts: [], vcut: null, stubs: [] }],
    ["custom defaults", { layout: "custom", custom: { W: "", H: 0, x: "left", y: undefined } }, { top: 0, left: 0, W: 8.5, H: 3.5, cuts: [], vcut: null, stubs: [] }],
  ];
  it.each(cases)("%s", (row, changes, expected) => expectGeometry(geo(account(changes)), expected, row));

  it("wallet slot 1 side stub sits at (0.18, 3.053)", () => {
    const g = geo(account({ layout: "wallet", slot: 1 }));
    expect(g.stubs[0]!.y).toBeCloseTo(3.053, 9);
  });
});

describe("fieldsFor", () => {
  it("creates the group's map in the account and returns that very object", () => {
    const a = account({ layout: "middle" });
    const fields = fieldsFor(a);
    expect(a.fieldsBy.biz).toBe(fields);
    expect(fields.date).toEqual({ x: 6.55, y: 0.92 });
    fields.date.x = 6;
    expect(fieldsFor(a).date.x).toBe(6);
  });

  it("keeps the first size of a group when switching formats within it", () => {
    const a = account({ layout: "wallet" });
    expect(fieldsFor(a).date.y).toBe(0.75);
    a.layout = "wallet0";
    expect(fieldsFor(a).date.y).toBe(0.75);
  });

  it("completes an old map, keeps stored objects whole and foreign keys", () => {
    const stored = { x: 1, y: 2, w: 3 };
    const a = account({ fieldsBy: { biz: { date: stored, legacy: { x: 9, y: 9 } }, wallet: { date: { x: 0, y: 0 } } } });
    const fields = fieldsFor(a);
    expect(fields.date).toBe(stored);
    expect(fields.legacy).toEqual({ x: 9, y: 9 });
    expect(fields.micr).toEqual({ x: 2.81, y: 3.13 });
    expect(a.fieldsBy.wallet).toEqual({ date: { x: 0, y: 0 } });
  });

  it("fills the custom group from the custom size in force", () => {
    const a = account({ layout: "custom", custom: { W: 3, H: 2, x: 0, y: 0 } });
    expect(fieldsFor(a).micr).toEqual({ x: -2.69, y: 1.63 });
  });

  it.each<[string, unknown]>([
    ["no fieldsBy", undefined],
    ["fieldsBy not a map", "broken"],
    ["group not a map", { biz: [1, 2] }],
    ["entries that are no positions", { biz: { date: null, memo: 4 } }],
  ])("repairs a damaged document: %s", (_name, fieldsBy) => {
    const a = account({ fieldsBy });
    const fields = fieldsFor(a);
    expect(fields.date).toEqual({ x: 6.55, y: 0.92 });
    expect(fields.memo).toEqual({ x: 0.8, y: 2.65 });
  });
});

describe("micrStyleOf", () => {
  it.each<[string, Record<string, unknown>, string]>([
    ["auto on a business format", { layout: "three" }, "business"],
    ["auto on a wallet format", { layout: "wallet0" }, "personal"],
    ["custom 7.5 in wide", { layout: "custom", custom: { W: 7.5, H: 3, x: 0, y: 0 } }, "business"],
    ["custom 7.49 in wide", { layout: "custom", custom: { W: 7.49, H: 3, x: 0, y: 0 } }, "personal"],
    ["custom with an empty width reads 8.5", { layout: "custom", custom: { W: "", H: 3, x: 0, y: 0 } }, "business"],
    ["personal chosen on a business format", { layout: "top", micrStyle: "personal" }, "personal"],
    ["business chosen on a wallet format", { layout: "wallet", micrStyle: "business" }, "business"],
    ["an unknown style counts as auto", { layout: "wallet", micrStyle: "fancy" }, "personal"],
  ])("%s", (_name, changes, expected) => {
    expect(micrStyleOf(account(changes))).toBe(expected);
  });
});

describe("every format", () => {
  it.each(FORMAT_ORDER.map((k) => [k]))("%s places the check inside the page", (layout: FormatKey) => {
    for (const slot of [0, 1, 2]) {
      const g = geo(account({ layout, slot }));
      expect(g.left + g.W).toBeLessThanOrEqual(8.5);
      expect(g.top + g.H).toBeLessThanOrEqual(11.001);
    }
  });
});
