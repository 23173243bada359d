import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, CheckDraft, FormatKey } from "../state/types";
import { formatRef, layoutChecks, layoutSheet, parseRef, type SheetItem, type SheetLayout, type SheetMode } from "./sheet-layout";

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
    ["signature label", at(byClass(s, "tiny")[0]), [5.2, 2.84]],
    ["rules: date, payee, words, memo, signature", rules, [[6.5, 7.85, 1.12], [1.15, 6.69, 1.58], [0.45, 7.45, 1.96], [0.75, 4.42, 2.85], [5.2, 8.1, 2.8]]],
  ])("%s", (_name, actual, expected) => expect(actual).toEqual(expected));

  it("hangs the check-number block one cell left of the routing block, from its right edge", () => {
    const [checkBlock, main] = byDrag(s, "field:micr");
    expect(checkBlock!.text).toBe("C001001C");
    expect([checkBlock!.left, round(checkBlock!.right)]).toEqual([undefined, 5.685]);
    expect(main!.text).toBe("A123456780A 12345678C");
    expect(at(main)).toEqual([2.94, 3.13]);
  });
});

describe("the check's corner on the page, per format and position", () => {
  // [format, slot, corner of the check, date label, routing block]
  const cases: Array<[FormatKey, number, [number, number], [number, number], [number, number]]> = [
    ["top", 2, [0, 0], [6.07, 0.97], [2.94, 3.13]],
    ["middle", 0, [0, 3.5], [6.07, 4.47], [2.94, 6.63]],
    ["bottom", 0, [0, 7.333], [6.07, 8.303], [2.94, 10.463]],
    ["three", 0, [0, 0], [6.07, 0.97], [2.94, 3.13]],
    ["three", 1, [0, 3.667], [6.07, 4.637], [2.94, 6.797]],
    ["three", 2, [0, 7.333], [6.07, 8.303], [2.94, 10.463]],
    ["wallet", 1, [2.5, 2.833], [6.07, 3.633], [2.94, 5.293]],
    ["wallet0", 2, [1.25, 7.333], [4.82, 8.123], [1.69, 9.773]],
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
