import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, CheckDraft, FormatKey } from "../state/types";
import { amountWords } from "../state/arith";
import { FORMATS, geo } from "./geometry";
import type { TextMeasure } from "./text-fit";
import { boxesOverlap, formatRef, itemBox, layoutChecks, layoutSheet, parseRef, type PaperBox, type SheetItem, type SheetLayout, type SheetMode } from "./sheet-layout";
import { alignmentDraft } from "../editors/layout-rules";

function account(changes: Partial<Account> = {}): Account {
  return Object.assign(newAccount("Acme"), { stock: "blank", routing: "123456780", acct: "12345678" }, changes) as Account;
}

const CHECK: CheckDraft = {
  no: "1001", date: "2026-03-07", payee: "Jane Roe", amountCents: 123456, memo: "Rent", address: "1 Main St", itemsText: "",
};

function sheet(a: Account, mode: SheetMode = "print", slot?: number, check: CheckDraft = CHECK): SheetLayout {
  return layoutSheet({ account: a, check, mode, slot, micrMap: null, fonts: [] });
}

const round = (n: number | undefined) => (n === undefined ? undefined : Math.round(n * 1000) / 1000);

/** An item's place in page inches, to the thousandth. */
function at(item: SheetItem | undefined): [number | undefined, number | undefined] {
  return [round(item?.left), round(item?.top)];
}

const byDrag = (s: SheetLayout, ref: string) => s.items.filter((i) => i.drag && formatRef(i.drag) === ref);
const byEdit = (s: SheetLayout, ref: string) => s.items.find((i) => i.edit && formatRef(i.edit) === ref);
const byClass = (s: SheetLayout, cls: string) => s.items.filter((i) => i.className.split(" ").includes(cls));

describe("the business check's furniture, in page inches (top format, no shift)", () => {
  const s = sheet(account());
  const rules = byClass(s, "ln").map((i) => [round(i.left), round(i.left! + i.width!), round(i.top)]);
  it.each([
    ["date label", at(byEdit(s, "lbl:date")), [6.07, 0.97]],
    ["pay-to label", at(byEdit(s, "lbl:payTo")), [0.45, 1.36]],
    ["amount box", [...at(byClass(s, "box")[0]), round(byClass(s, "box")[0]!.width), byClass(s, "box")[0]!.height], [6.75, 1.32, 1.4, 0.3]],
    ["dollar sign", at(byClass(s, "dol")[0]), [6.81, 1.37]],
    ["dollars label", at(byEdit(s, "lbl:dollars")), [7.52, 1.82]],
    ["memo label", at(byEdit(s, "lbl:memo")), [0.38, 2.7]],
    ["signature label", at(byClass(s, "tiny")[0]), [5.2, 2.76]],
    ["rules: date, payee, words, memo, signature", rules, [[6.5, 7.85, 1.12], [1.15, 6.69, 1.58], [0.45, 7.45, 1.96], [0.75, 4.42, 2.85], [5.2, 8.1, 2.72]]],
  ])("%s", (_name, actual, expected) => expect(actual).toEqual(expected));

  it("hangs the check-number block one cell left of the routing block, from its right edge", () => {
    const [checkBlock, main] = byDrag(s, "field:micr");
    expect(checkBlock!.text).toBe("C001001C");
    expect([checkBlock!.left, round(checkBlock!.right)]).toEqual([undefined, 5.815]);
    expect(main!.text).toBe("A123456780A 12345678C");
    expect(at(main)).toEqual([2.81, 3.13]);
  });
});

describe("the check's corner on the page, per format and position", () => {
  // [format, slot, corner of the check, date label, routing block]
  const cases: Array<[FormatKey, number, [number, number], [number, number], [number, number]]> = [
    ["top", 2, [0, 0], [6.07, 0.97], [2.81, 3.13]],
    ["middle", 0, [0, 3.5], [6.07, 4.47], [2.81, 6.63]],
    ["bottom", 0, [0, 7.333], [6.07, 8.303], [2.81, 10.463]],
    ["three", 0, [0, 0], [6.07, 0.97], [2.81, 3.13]],
    ["three", 1, [0, 3.667], [6.07, 4.637], [2.81, 6.797]],
    ["three", 2, [0, 7.333], [6.07, 8.303], [2.81, 10.463]],
    ["wallet", 1, [2.5, 2.833], [6.07, 3.633], [2.81, 5.293]],
    ["wallet0", 2, [1.25, 7.333], [4.82, 8.123], [1.56, 9.773]],
  ];
  it.each(cases)("%s in position %s", (layout, slot, corner, dateLabel, routing) => {
    const s = sheet(account({ layout }), "test", slot);
    expect(at(byClass(s, "frame")[0])).toEqual(corner);
    expect(at(byEdit(s, "lbl:date"))).toEqual(dateLabel);
    expect(at(byDrag(s, "field:micr").at(-1))).toEqual(routing);
  });

  it("places a custom check where the user put it", () => {
    const s = sheet(account({ layout: "custom", custom: { W: 6, H: 3, x: 1.5, y: 2 } }), "test");
    expect(at(byClass(s, "frame")[0])).toEqual([1.5, 2]);
    expect([byClass(s, "frame")[0]!.width, byClass(s, "frame")[0]!.height]).toEqual([6, 3]);
    expect(at(byEdit(s, "lbl:date"))).toEqual([1.5 + 3.57, 2 + 0.84]);
  });

  it("lays out another position than the account's next one when asked, leaving the account alone", () => {
    const a = account({ layout: "three", slot: 0 });
    expect(at(byClass(sheet(a, "test", 2), "frame")[0])).toEqual([0, 7.333]);
    expect(a.slot).toBe(0);
  });
});

describe("the whole-print shift and page-anchored text", () => {
  const text = (anchor: "check" | "page") => ({
    id: "t1", text: "Void after 90 days", font: "Lora", size: 9, color: "", bold: false, italic: false, align: "left" as const, anchor, x: 1, y: 1,
  });
  const a = account({ layout: "wallet", slot: 1, offX: 0.1, offY: -0.05, texts: [text("page"), { ...text("check"), id: "t2" }] });
  const s = sheet(a, "preview");

  it("moves printed items and lines but not the paper", () => {
    expect(at(byClass(s, "stockbg")[0])).toEqual([2.5, 2.833]);
    expect(at(byEdit(s, "lbl:date"))).toEqual([6.17, 3.583]);
  });

  it("measures page lines from the paper's corner and check lines from the check's", () => {
    expect(at(byDrag(s, "text:t1")[0])).toEqual([1.1, 0.95]);
    expect(at(byDrag(s, "text:t2")[0])).toEqual([3.6, 3.783]);
    expect(byDrag(s, "text:t1")[0]!.css?.fontFamily).toBe("Lora,Georgia,serif");
  });
});

describe("what each mode and stock draws", () => {
  it("prints only values, logo, text and stubs on pre-printed stock; the preview adds paper and ghosts", () => {
    const a = account({ stock: "preprinted", logo: "data:image/png;base64,AA==", texts: [] });
    const printed = sheet(a, "print").items.map((i) => i.className);
    expect(printed).toEqual(["f logo", "f v", "f v", "f v num", "f v wd", "f v addr", "f v", "stub", "stub"]);
    const preview = sheet(a, "preview");
    expect(byClass(preview, "gh").length).toBeGreaterThan(10);
    expect(preview.items.slice(0, 3).map((i) => i.className)).toEqual(["stockbg", "perf", "perf"]);
    expect(preview.items.filter((i) => i.edit).every((i) => i.title === "Drag to move, double-click to edit")).toBe(true);
  });

  it("marks the test sheet with ticks, a frame and a note below a top check or high on a bottom one", () => {
    const top = sheet(account({ layout: "top" }), "test");
    expect(byClass(top, "tick")).toHaveLength(18);
    expect(byClass(top, "stub")).toHaveLength(0);
    expect(round(byClass(top, "testnote")[0]!.top)).toBe(4.1);
    expect(byClass(sheet(account({ layout: "bottom" }), "test"), "testnote")[0]!.top).toBe(1);
    expect(byClass(top, "t").map((i) => i.tag)).toEqual(["Date", "Pay to", "Amount ($)", "Amount in words", "Mailing address", "Memo"]);
  });

  it("escapes what the user typed wherever it becomes markup", () => {
    const s = sheet(account({ name: "<b>A&B</b>" }), "print", undefined, { ...CHECK, payee: '<img src=x onerror="1">' });
    const html = s.items.map((i) => i.html ?? "").join("");
    expect(html).not.toMatch(/<img|<b>A/);
    expect(html).toContain("&lt;b&gt;A&amp;B&lt;/b&gt;");
  });
});

describe("drag references and edit targets", () => {
  it.each([
    [{ kind: "field", key: "micr" } as const, "field:micr"],
    [{ kind: "logo" } as const, "logo:logo"],
    [{ kind: "text", id: "ab:c" } as const, "text:ab:c"],
    [{ kind: "acct", key: "routing" } as const, "acct:routing"],
    [{ kind: "design", key: "sig" } as const, "design:sig"],
  ])("%o travels as %s and reads back", (ref, text) => {
    expect(formatRef(ref)).toBe(text);
    expect(parseRef(text)).toEqual({ kind: text.slice(0, text.indexOf(":")), key: text.slice(text.indexOf(":") + 1) });
  });

  it.each([[undefined], [""], ["nocolon"], [":key"]])("reads %o as nothing", (text) => expect(parseRef(text)).toBeNull());
});

// Every standard format and a small custom check: what a bank's reader and a payee's bank see.
const EVERY_FORMAT: Array<[string, Partial<Account>]> = [
  ...(Object.keys(FORMATS) as FormatKey[]).filter((k) => k !== "custom").map((layout): [string, Partial<Account>] => [layout, { layout }]),
  ["custom 5.5 × 2.5", { layout: "custom", custom: { W: 5.5, H: 2.5, x: 1, y: 1 } }],
];

describe("the bank line where a reader looks for it", () => {
  // The transit field (symbol, nine digits, symbol) fills positions 43 to 33: 5 11/16 in to
  // 4 5/16 in from the check's right edge, each character 1/8 in.
  it.each(EVERY_FORMAT)("%s: transit field in positions 43 to 33", (_name, changes) => {
    const a = account(changes);
    const g = geo(a);
    const main = byDrag(sheet(a), "field:micr").at(-1)!;
    const fromRight = g.left + g.W - main.left!;
    expect(main.text!.slice(0, 11)).toBe("A123456780A");
    expect(Math.abs(fromRight - 5.6875)).toBeLessThanOrEqual(0.005);
    expect(Math.abs(fromRight - 11 * 0.125 - 4.3125)).toBeLessThanOrEqual(0.005);
  });
});

/** Courier's advance is 0.6 em in every weight: widths without a browser. */
const mono: TextMeasure = (text, font) => (text.length * 0.6 * font.pt) / 72;

function fitted(a: Account, check: Partial<CheckDraft>) {
  const s = layoutSheet({ account: a, check: { ...CHECK, ...check }, mode: "print", micrMap: null, fonts: [], measure: mono });
  return s;
}

describe("values are never cut off", () => {
  const amounts = [1, 123456, 9_999_999, 10_000_000, 98_765_432_199, 99_999_999_999];
  const payees = ["Jane Roe", "A".repeat(40), "Harbor Street Bakery and Catering Company of the Greater Bay Area LLC".padEnd(70, ".")];
  const cases = EVERY_FORMAT.flatMap(([name, changes]) => amounts.map((cents) => [name, changes, cents] as const));

  /** Text px of a line at the item's size, against the width its field gives it. */
  const ptOf = (item: SheetItem, base: number) => (item.css?.fontSize ? parseFloat(item.css.fontSize) : base);

  it.each(cases)("%s, %s cents: the words print whole or the check is refused", (_name, changes, cents) => {
    const a = account(changes);
    const s = fitted(a, { amountCents: cents });
    const words = byDrag(s, "field:amountWords")[0]!;
    if (s.fit.overflow.includes("amountWords")) return;
    const lines = words.html!.replace(/ <span class="fill">.*$/, "").split("<br>");
    expect(lines.join(" ")).toBe(amountWords(cents));
    expect(lines.length).toBeLessThanOrEqual(2);
    const pt = ptOf(words, 11);
    expect(pt).toBeGreaterThanOrEqual(7);
    for (const line of lines) expect(mono(line, { family: "", pt, bold: true })).toBeLessThanOrEqual(words.width!);
    // Two lines stay between the payee's line and the words line.
    const payeeLine = s.items.filter((i) => i.className.split(" ").includes("ln"))[1]!;
    expect(words.top!).toBeGreaterThanOrEqual(payeeLine.top! - 1e-9);
    const figures = byDrag(s, "field:amountNum")[0]!;
    const box = byClass(s, "box")[0]!;
    if (!s.fit.overflow.includes("amountNum")) {
      expect(figures.left! + mono(figures.html!, { family: "", pt: ptOf(figures, 11 * 1.12), bold: true })).toBeLessThanOrEqual(box.left! + box.width!);
    }
  });

  it("sets the largest amount smaller on a business check and on two lines on a wallet check", () => {
    const business = fitted(account({ layout: "top" }), { amountCents: 98_765_432_199 });
    expect(business.fit).toEqual({ smaller: ["amountNum", "amountWords"], overflow: [] });
    const wallet = fitted(account({ layout: "wallet" }), { amountCents: 98_765_432_199 });
    expect(wallet.fit.overflow).toEqual([]);
    expect(byDrag(wallet, "field:amountWords")[0]!.html!.split("<br>")).toHaveLength(2);
    expect(fitted(account({ layout: "top" }), {}).fit).toEqual({ smaller: [], overflow: [] });
  });

  it.each(EVERY_FORMAT.flatMap(([name, changes]) => payees.map((payee) => [name, changes, payee] as const)))(
    "%s: payee %j stays on its line or the check is refused",
    (_name, changes, payee) => {
      const s = fitted(account(changes), { payee });
      if (s.fit.overflow.includes("payee")) return;
      const item = byDrag(s, "field:payee")[0]!;
      const line = s.items.filter((i) => i.className.split(" ").includes("ln"))[1]!;
      expect(item.left! + mono(payee, { family: "", pt: ptOf(item, 11), bold: true })).toBeLessThanOrEqual(line.left! + line.width! + 1e-9);
    },
  );

  it("refuses a payee that cannot fit a wallet check even at the smallest size", () => {
    expect(fitted(account({ layout: "wallet" }), { payee: payees[2] }).fit.overflow).toEqual(["payee"]);
  });
});

describe("a sheet of several checks", () => {
  const line = (id: string, anchor: "check" | "page") => ({
    id, text: id, font: "Courier Prime", size: 9, color: "#000000", bold: false, italic: false, align: "left" as const, anchor, x: 1, y: 0.5,
  });
  const a = account({ layout: "three", texts: [line("paper", "page"), line("each", "check")] });
  const checks = ["1001", "1002", "1003"].map((no, slot) => ({ account: a, check: { ...CHECK, no }, mode: "print" as const, slot, micrMap: null, fonts: [] }));
  const s = layoutChecks(checks);
  const tops = (cls: string) => byClass(s, cls).map((i) => [i.html ?? i.text, round(i.top)]);

  it("puts each check in its own position, with everything of that check", () => {
    const single = sheet(a, "print", 0);
    expect(s.items).toHaveLength(3 * single.items.length - 2);
    // Where a single check in that position would have its number.
    expect(tops("cno")).toEqual([0, 1, 2].map((slot) => [`100${slot + 1}`, round(byClass(sheet(a, "print", slot), "cno")[0]!.top)]));
    expect(round(byClass(s, "cno")[1]!.top! - byClass(s, "cno")[0]!.top!)).toBe(3.667);
  });

  it("draws a line anchored to the paper once, and a line anchored to the check on every check", () => {
    expect(tops("xt")).toEqual([["paper", 0.5], ["each", 0.5], ["each", 4.167], ["each", 7.833]]);
  });

  it("takes the sheet's fonts and size from the account", () => {
    expect({ ...s, items: [] }).toEqual({ ...sheet(a), items: [] });
    expect(() => layoutChecks([])).toThrow();
  });
});

describe("nothing printed lies on anything else", () => {
  const LONG: Partial<CheckDraft> = {
    payee: "Harbor Street Bakery and Catering Co.", amountCents: 98_765_432_199, memo: "Invoices 2291, 2292 and 2293 for October",
    address: "Harbor Street Bakery\n4100 Embarcadero Boulevard, Suite 1200\nSan Francisco, CA 94111",
  };
  const SIGNATURE = { signature: "data:image/png;base64,AA==", printSig: true };

  /** Each item's ink as rectangles: a stroked box is its four edges, whatever it frames is inside it. */
  function pieces(item: SheetItem): PaperBox[] {
    if (item.shapes?.some((s) => s.stroke)) {
      return item.shapes.flatMap(({ x, y, w, h, stroke }): PaperBox[] => {
        const t = stroke?.width ?? h;
        return [[x, y, x + w, y + t], [x, y + h - t, x + w, y + h], [x, y, x + t, y + h], [x + w - t, y, x + w, y + h]];
      });
    }
    const box = itemBox(item, mono);
    return box ? [box] : [];
  }

  it.each(EVERY_FORMAT.flatMap(([name, changes]) => (["short", "long"] as const).map((size) => [name, changes, size] as const)))(
    "%s, %s values: every value that prints clears every other item",
    (_name, changes, size) => {
      const s = fitted(account({ ...changes, ...SIGNATURE }), size === "long" ? LONG : {});
      if (s.fit.overflow.length) return;
      const values = s.items.filter((i) => i.className.split(" ").includes("v"));
      // Meant to touch: the figures sit in their box (whose descent room reaches its border on a
      // short check), and the signature's foot crosses its line.
      const meant = (value: SheetItem, other: SheetItem) =>
        (value.drag?.kind === "field" && value.drag.key === "amountNum" && other.className.includes("box")) ||
        (value.drag?.kind === "field" && value.drag.key === "signature" && other.className.includes("sigln"));
      for (const value of values) {
        const [own] = pieces(value);
        for (const other of s.items) {
          if (other === value || !own || meant(value, other)) continue;
          for (const piece of pieces(other)) {
            expect(boxesOverlap(own, piece), `${value.drag?.kind}:${formatRef(value.drag!)} on ${other.className} ${other.text ?? other.html ?? ""}`).toBe(false);
          }
        }
      }
    },
  );

  it("refuses a mailing address that cannot clear the signature on a wallet check, and sets a long one smaller on a business check", () => {
    const wallet = fitted(account({ layout: "wallet", ...SIGNATURE }), { address: "4100 Embarcadero Boulevard, Suite 1200" });
    expect(wallet.fit.overflow).toEqual(["address"]);
    const business = fitted(account({ layout: "top", ...SIGNATURE }), LONG);
    expect(business.fit.overflow).toEqual([]);
    expect(business.fit.smaller).toContain("address");
  });

  it.each(EVERY_FORMAT)("%s: the alignment sheet's tags clear every sample value and each other", (_name, changes) => {
    const a = account({ ...changes, ...SIGNATURE, logo: "data:image/png;base64,AA==", printLogo: true });
    const s = layoutSheet({ account: a, check: alignmentDraft(1001, "2026-03-04"), mode: "test", micrMap: null, fonts: [], measure: mono });
    const tags = s.items.filter((i) => i.className === "tag");
    expect(tags.map((t) => t.text)).toEqual(s.items.filter((i) => i.tag).map((i) => i.tag));
    const samples = s.items.filter((i) => i.tag).map((i) => itemBox(i, mono)!);
    const tagBoxes = tags.map((t) => itemBox(t, mono)!);
    tagBoxes.forEach((tag, i) => {
      for (const sample of samples) expect(boxesOverlap(tag, sample), `${tags[i]!.text} on a sample value`).toBe(false);
      tagBoxes.forEach((other, j) => j !== i && expect(boxesOverlap(tag, other), `${tags[i]!.text} on ${tags[j]!.text}`).toBe(false));
    });
  });
});
