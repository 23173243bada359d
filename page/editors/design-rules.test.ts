import { describe, expect, it } from "vitest";
import { DEFAULT_LABELS, newAccount } from "../state/doc";
import type { Account, FontEntry, FormatKey, StateDoc, TextLine } from "../state/types";
import { FORMAT_ORDER, fieldsFor } from "../compose/geometry";
import { LABEL_STACK, VALUE_STACK } from "../compose/fonts";
import { layoutSheet } from "../compose/sheet-layout";
import { applyBinding } from "../shell/bindings";
import {
  LOGO_MAX_HEIGHT, LOGO_MAX_WIDTH, fontFileName, fontOptions, newTextLine, removeFontEntry, resetWording, shrunkSize, takeLogo,
} from "./design-rules";

function account(changes: Partial<Account> = {}): Account {
  return Object.assign(newAccount("Acme"), { id: "a1" }, changes) as Account;
}

const blankCheck = { no: "1001", date: "", payee: "", amountCents: NaN, memo: "", address: "", itemsText: "" };

describe("the logo's reduction", () => {
  it.each([
    // [width, height, stored width, stored height]
    [2400, 1000, 1200, 500], // both over, same ratio as the limit
    [3000, 500, 1200, 200], // only too wide
    [600, 1500, 200, 500], // only too tall
    [800, 400, 800, 400], // within: kept, never enlarged
    [1200, 500, 1200, 500], // exactly the limit
    [1201, 1, 1200, 1], // a sliver keeps at least a pixel
    [1333, 777, 858, 500], // 500/777 of 1333 = 857.79, rounded
  ])("%i × %i becomes %i × %i", (w, h, outW, outH) => {
    expect(shrunkSize(w, h, LOGO_MAX_WIDTH, LOGO_MAX_HEIGHT)).toEqual({ width: outW, height: outH });
  });
});

describe("a new logo and the business name", () => {
  const company = (a: Account) => fieldsFor(a).company.x;
  it.each([
    // [what, account changes, the business name's across position after]
    ["blank stock, name under the logo: moved clear", { stock: "blank" as const }, 1.65],
    ["blank stock, logo placed further right", { stock: "blank" as const, logoPos: { x: 0.8, y: 0.25, h: 0.6 } }, 2],
    ["blank stock, name already at 1.2 in", { stock: "blank" as const, fieldsBy: { biz: { company: { x: 1.2, y: 0.25 } } } }, 1.2],
    ["pre-printed stock: the name is not printed, so it stays", { stock: "preprinted" as const }, 0.45],
  ])("%s", (_what, changes, after) => {
    const a = account({ printLogo: false, ...changes });
    takeLogo(a, "data:image/png;base64,AAAA");
    expect([a.logo, a.printLogo, company(a)]).toEqual(["data:image/png;base64,AAAA", true, after]);
  });
});

describe("extra text lines", () => {
  it("six new lines step down five places and start again, in the account's label font", () => {
    const a = account({ labelFont: "Lora" });
    for (let i = 0; i < 6; i++) a.texts.push(newTextLine(a, `t${i}`));
    expect(a.texts.map((t) => [t.x, t.y])).toEqual([[2.6, 0.95], [2.6, 1.15], [2.6, 1.35], [2.6, 1.55], [2.6, 1.75], [2.6, 0.95]]);
    expect(a.texts[5]).toEqual({
      id: "t5", text: "Your text here", font: "Lora", size: 9, color: "#000000",
      bold: false, italic: false, align: "left", anchor: "check", x: 2.6, y: 0.95,
    });
    expect(newTextLine(account({ labelFont: "" }), "x").font).toBe("Public Sans");
  });

  // Where the sheet puts the line, in page inches, before and after "Measured from" is switched.
  const placeOf = (a: Account) => {
    const item = layoutSheet({ account: a, check: blankCheck, mode: "print", micrMap: null, fonts: [] }).items.find((i) => i.text === "Hello")!;
    return [item.left!, item.top!];
  };
  const cases = FORMAT_ORDER.flatMap((layout) => [0, 1, 2].map((slot) => [layout, slot] as const));
  it.each(cases)("switching corners keeps the line in place on paper (%s, position %s)", (layout: FormatKey, slot) => {
    const line: TextLine = { ...newTextLine(account(), "t1"), text: "Hello", x: 5.25, y: 0.4 };
    const a = account({ layout, slot, offX: 0.1, offY: -0.05, custom: { W: 6, H: 2.75, x: 1.5, y: 4.2 }, texts: [line] });
    const doc: StateDoc = { accounts: [a], activeId: "a1", checks: [], payees: [], fonts: [], micrFont: null };
    const switchTo = (anchor: string) =>
      applyBinding(doc, a, { id: "", data: { t: "anchor" }, type: "text", value: anchor, checked: false, lineId: "t1" });
    const before = placeOf(a);
    switchTo("page");
    expect(a.texts[0]!.anchor).toBe("page");
    placeOf(a).forEach((v, i) => expect(v).toBeCloseTo(before[i]!, 2));
    switchTo("check");
    expect([a.texts[0]!.x, a.texts[0]!.y]).toEqual([5.25, 0.4]);
  });

  it("a line whose stored position is no number converts from where it shows, at 0", () => {
    const a = account({ layout: "bottom", texts: [{ ...newTextLine(account(), "t1"), text: "Hello", x: "junk" as never, y: null as never }] });
    const doc: StateDoc = { accounts: [a], activeId: "a1", checks: [], payees: [], fonts: [], micrFont: null };
    const before = placeOf(a);
    applyBinding(doc, a, { id: "", data: { t: "anchor" }, type: "text", value: "page", checked: false, lineId: "t1" });
    placeOf(a).forEach((v, i) => expect(v).toBeCloseTo(before[i]!, 2));
  });
});

describe("font choices and font files", () => {
  const fonts: FontEntry[] = [{ id: "f1", name: "MyFont.Bold", data: "data:font/ttf;base64,AAAA" }];

  it("lists the standard fonts, then the user's files, marking the stored choice", () => {
    const options = fontOptions(fonts, "custom:f1");
    expect(options.match(/<option/g)).toHaveLength(13);
    expect(options).toMatch(/^<option value="Courier Prime">Courier Prime<\/option>/);
    expect(options).toMatch(/<option value="custom:f1" selected>MyFont.Bold \(your font\)<\/option>$/);
    expect(fontOptions(fonts)).not.toContain("selected");
    expect(fontOptions(fonts, "Lora")).toContain('<option value="Lora" selected>');
  });

  it("escapes a font file's name and id where they enter the markup", () => {
    const options = fontOptions([{ id: '"><b>', name: "<img src=x onerror=alert(1)>" }]);
    expect(options).toContain('value="custom:&quot;&gt;&lt;b&gt;"');
    expect(options).toContain("&lt;img src=x onerror=alert(1)&gt; (your font)");
    expect(options).not.toContain("<img");
  });

  it.each([
    ["MyFont.Bold.ttf", "MyFont.Bold"],
    ["Brand.woff2", "Brand"],
    ["NoExtension", "NoExtension"],
    ["trailing.", "trailing."],
    [".hidden", ""],
  ])("a file named %j is listed as %j", (file, name) => {
    expect(fontFileName(file)).toBe(name);
  });

  it("a removed font leaves its choices in place, printed in the standard fallbacks and offered no more", () => {
    const list = [...fonts, { id: "f2", name: "Other", data: "" }];
    const a = account({
      valueFont: "custom:f1", labelFont: "custom:f1",
      texts: [{ ...newTextLine(account(), "t1"), text: "Hello", font: "custom:f1" }],
    });
    const sheet = () => layoutSheet({ account: a, check: blankCheck, mode: "print", micrMap: null, fonts: list });
    expect(sheet().fontFamily).toBe('"SVF_f1",Arial,sans-serif');

    expect(removeFontEntry(list, "f1")?.name).toBe("MyFont.Bold");
    expect(removeFontEntry(list, "f1")).toBeNull();
    expect(list.map((f) => f.id)).toEqual(["f2"]);
    expect([a.valueFont, a.labelFont, a.texts[0]!.font]).toEqual(["custom:f1", "custom:f1", "custom:f1"]);
    const after = sheet();
    expect([after.fontFamily, after.labelFamily]).toEqual([VALUE_STACK, LABEL_STACK]);
    expect(after.items.find((i) => i.text === "Hello")!.css!.fontFamily).toBe(VALUE_STACK);
    expect(fontOptions(list, a.valueFont)).not.toContain("selected");
  });
});

it("Reset wording restores the default labels in a record of the account's own", () => {
  const a = account();
  a.labels.payTo = "";
  a.labels.memo = "FOR";
  resetWording(a);
  expect(a.labels).toMatchObject({ date: "DATE", payTo: "PAY TO THE\nORDER OF", dollars: "DOLLARS", memo: "MEMO", sig: "AUTHORIZED SIGNATURE" });
  // The defaults are frozen: a shared record would refuse the next edit of a label.
  a.labels.date = "X";
  expect([a.labels.date, DEFAULT_LABELS.date]).toEqual(["X", "DATE"]);
});
