// The stock photo under the preview and the corner marks of the alignment test, as sheet data.
import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, FormatKey, Stock } from "../state/types";
import { FORMAT_ORDER } from "./geometry";
import { MARKER_SIZE, markerIds, markerOrigin } from "./fiducials";
import { layoutSheet, type SheetMode } from "./sheet-layout";

const PHOTO = "data:image/jpeg;base64,/9j/AAAA";

function sheet(stock: Stock, mode: SheetMode, changes: Partial<Account> = {}) {
  const a = Object.assign(newAccount("Acme"), { stock, routing: "123456780", acct: "12345678", stockPhoto: PHOTO }, changes) as Account;
  return layoutSheet({ account: a, check: { no: "1001", date: "2026-12-17", payee: "Sam", amountCents: 100, memo: "", address: "", itemsText: "" }, mode, micrMap: null, fonts: [] });
}

describe("the stock photo", () => {
  it.each([
    ["the preview of pre-printed stock shows it instead of the faint print", "preprinted", "preview", true],
    ["a print never carries it", "preprinted", "print", false],
    ["the alignment test never carries it", "preprinted", "test", false],
    ["blank stock prints everything itself: no photo", "blank", "preview", false],
  ] as const)("%s", (_name, stock, mode, shown) => {
    const items = sheet(stock, mode).items;
    const photo = items.filter((i) => i.className === "stockphoto");
    expect(photo.length).toBe(shown ? 1 : 0);
    if (shown) {
      expect(photo[0]).toMatchObject({ left: 0, top: 0, image: { src: PHOTO, height: 11 } });
      // The printer's own offset undone: a shift of the values leaves the paper where it is.
      const moved = sheet(stock, mode, { stockPhotoX: -0.12, stockPhotoY: 0.07, offX: 0.3 }).items.find((i) => i.className === "stockphoto");
      expect([moved?.left, moved?.top]).toEqual([-0.12, 0.07]);
      expect(items.some((i) => / gh\b/.test(i.className) || i.className === "stockbg")).toBe(false);
    }
  });

  it("the faint print comes back once the photo is removed", () => {
    const items = sheet("preprinted", "preview", { stockPhoto: null }).items;
    expect(items.some((i) => / gh\b/.test(i.className))).toBe(true);
    expect(items.some((i) => i.className === "stockphoto")).toBe(false);
  });
});

describe("the alignment test's corner marks", () => {
  const cell = MARKER_SIZE / 6;
  const marksOf = (items: ReturnType<typeof sheet>["items"]) => items.filter((i) => i.className === "fiducial");

  it.each([[0, 0], [0.12, -0.07]])("sit at the positions their ids name, plus the shift (%s, %s)", (offX, offY) => {
    const s = sheet("blank", "test", { offX, offY });
    const frame = s.items.find((i) => i.className === "frame")!;
    const ids = markerIds([frame.left! - offX, frame.top! - offY, frame.width!, frame.height!]);
    expect(marksOf(s.items).map((m) => [m.left! + cell - offX, m.top! + cell - offY].map((v) => Math.round(v * 1e6) / 1e6)))
      .toEqual(ids.map(markerOrigin));
    expect(sheet("blank", "print").items.some((i) => i.className === "fiducial")).toBe(false);
  });

  it("keep the first marks printed, at the page's corners, where the check leaves them free", () => {
    // A check in the middle of the page: the sheets printed before the marks learned to move.
    expect(markerIds([0, 3.5, 8.5, 3.5])).toEqual([0, 1, 2, 3]);
    expect([0, 1, 2, 3].map(markerOrigin)).toEqual([[0.5, 0.5], [7.5, 0.5], [7.5, 10], [0.5, 10]]);
    // At the top the upper marks go below the check; at the bottom the lower ones above it.
    expect(markerIds([0, 0, 8.5, 3.5]).map(markerOrigin)).toEqual([[0.5, 4], [7.5, 4], [7.5, 10], [0.5, 10]]);
    expect(markerIds([0, 7.5, 8.5, 3.5]).map(markerOrigin)).toEqual([[0.5, 0.5], [7.5, 0.5], [7.5, 6.5], [0.5, 6.5]]);
  });

  it.each(FORMAT_ORDER.flatMap((layout) => [0, 1, 2].map((slot) => [layout, slot] as [FormatKey, number])))(
    "stay clear of the check and far enough apart to measure by (%s, position %s)", (layout, slot) => {
      const s = sheet("blank", "test", { layout, slot });
      const frame = s.items.find((i) => i.className === "frame")!;
      const marks = marksOf(s.items);
      expect(marks).toHaveLength(4);
      for (const m of marks) {
        const apart = m.left! + m.width! <= frame.left! || m.left! >= frame.left! + frame.width! ||
          m.top! + m.height! <= frame.top! - 0.1 || m.top! >= frame.top! + frame.height! + 0.1;
        expect(apart, `mark at ${m.left}, ${m.top}`).toBe(true);
        expect(m.top! >= 0.25 && m.top! + m.height! <= 10.75).toBe(true);
      }
      expect(marks[3]!.top! - marks[0]!.top!).toBeGreaterThanOrEqual(5);
    });
});
