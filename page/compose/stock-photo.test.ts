// The stock photo under the preview and the corner marks of the alignment test, as sheet data.
import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, Stock } from "../state/types";
import { MARKER_ORIGINS } from "./fiducials";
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
  it.each([[0, 0], [0.12, -0.07]])("sit at their page positions plus the shift (%s, %s)", (offX, offY) => {
    const marks = sheet("blank", "test", { offX, offY }).items.filter((i) => i.className === "fiducial");
    const cell = 0.5 / 6;
    expect(marks.map((m) => [m.left! + cell - offX, m.top! + cell - offY].map((v) => Math.round(v * 1e6) / 1e6)))
      .toEqual(MARKER_ORIGINS.map(([x, y]) => [x, y]));
    expect(sheet("blank", "print").items.some((i) => i.className === "fiducial")).toBe(false);
  });
});
