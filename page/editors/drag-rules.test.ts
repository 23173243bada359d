import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, TextLine } from "../state/types";
import { fitScale } from "../compose/fit-scale";
import { geo } from "../compose/geometry";
import { dragStart, draggedTo, dragTarget, pixelsPerInch } from "./drag-rules";

function account(changes: Partial<Account> = {}): Account {
  return Object.assign(newAccount("Acme"), changes) as Account;
}

function line(id: string, anchor: "check" | "page", x: number, y: number): TextLine {
  return { id, text: "Void after 90 days", anchor, x, y, size: 10, font: "", bold: false, italic: false, color: "#000000", align: "left" } as TextLine;
}

describe("what a drag reference moves", () => {
  it("a field moves its format group's stored position, defaults included, and changes reach the account", () => {
    const a = account({ layout: "wallet" });
    const payee = dragTarget(a, "field", "payee")!;
    payee.x = 2.5;
    expect(a.fieldsBy.wallet!.payee!.x).toBe(2.5);
    expect(a.fieldsBy.biz?.payee?.x).not.toBe(2.5);
  });

  it("on the custom format a field moves inside the check, never the check's corner on the page", () => {
    const a = account({ layout: "custom", custom: { W: 6, H: 3, x: 1, y: 2 } });
    const micr = dragTarget(a, "field", "micr")!;
    const start = dragStart(micr, 100, 100, 96);
    Object.assign(micr, draggedTo(start, 196, 148));
    expect(a.custom).toEqual({ W: 6, H: 3, x: 1, y: 2 });
    expect(geo(a).left).toBe(1);
    expect(a.fieldsBy.custom!.micr).toMatchObject({ x: start.x + 1, y: start.y + 0.5 });
  });

  it.each([
    ["logo", "logo", (a: Account) => a.logoPos],
    ["a check-anchored text line", "text:t1", (a: Account) => a.texts[0]],
    ["a page-anchored text line", "text:t2", (a: Account) => a.texts[1]],
  ])("%s moves its own stored object", (_name, ref, stored) => {
    const a = account({ texts: [line("t1", "check", 1, 0.5), line("t2", "page", 3.5, 3.33)] });
    const [kind, key] = ref.split(":") as [string, string];
    expect(dragTarget(a, kind, key)).toBe(stored(a));
  });

  it("a page-anchored line keeps its anchor and moves by the pointer's distance from the page's corner", () => {
    const a = account({ layout: "wallet", slot: 1, texts: [line("t2", "page", 3.5, 3.33)] });
    const t = dragTarget(a, "text", "t2")!;
    Object.assign(t, draggedTo(dragStart(t, 0, 0, 96), -48, 24));
    expect(a.texts[0]).toMatchObject({ anchor: "page", x: 3, y: 3.58 });
  });

  it.each([
    ["a removed text line", "text", "gone"],
    ["a field that does not exist", "field", "nothing"],
    ["an inherited property posing as a field", "field", "__proto__"],
    ["an edit-only kind", "lbl", "date"],
    ["an unknown kind", "stub", "x"],
  ])("%s moves nothing", (_name, kind, key) => {
    expect(dragTarget(account({ texts: [line("t1", "check", 1, 1)] }), kind, key)).toBeNull();
  });
});

describe("from screen pixels to sheet inches", () => {
  // [case, zoom, column width in px, check width in inches, pointer travel (px), expected inches]
  it.each([
    ["full page in an 816 px column: 96 px is one inch", "page", 816, 8.5, [96, 0], [1, 0]],
    ["full page in a 408 px column: 48 px is one inch", "page", 408, 8.5, [48, -24], [1, -0.5]],
    ["check zoom, business check in 700 px", "check", 700, 8.5, [100, 50], [1.25, 0.62]],
    ["check zoom, wallet check: one check width of travel is the check's width", "check", 624, 6, [600, 0], [6, 0]],
    ["travel that rounds to nothing", "page", 816, 8.5, [0.4, -0.4], [0, 0]],
  ] as const)("%s", (_name, zoom, width, W, [dx, dy], [ex, ey]) => {
    const k = pixelsPerInch(fitScale(zoom, width, W));
    const start = dragStart({ x: 0, y: 0 }, 10, 20, k);
    expect(draggedTo(start, 10 + dx, 20 + dy)).toEqual({ x: ex, y: ey });
  });

  it("starts from 0 for a stored position that is not a number, and rounds to the hundredth", () => {
    const start = dragStart({ x: "abc", y: null }, 0, 0, 96);
    expect(start).toMatchObject({ x: 0, y: 0 });
    expect(draggedTo(dragStart({ x: 1.234, y: 2 }, 0, 0, 96), 1, 1)).toEqual({ x: 1.24, y: 2.01 });
  });
});
