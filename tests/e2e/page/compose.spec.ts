// The preview sheet as the paper shows it: positions in inches, measured on the rendered sheet
// with its screen transform taken off, and the fitting of the sheet into its column.
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith } from "../fixtures";

const WRITE_SHEET = "#tab-write .preview-wrap .sheet";
const PIXEL = 1 / 96;
const SIGNATURE = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

interface Box { x: number; y: number; w: number; h: number; right: number; bottom: number; text: string }

function bank(extra: object = {}): object {
  return { id: "a1", name: "Harbor Studio", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1001, ...extra };
}

async function open(page: Page, account: object, extra: object = {}): Promise<void> {
  await openApp(page, { doc: docWith([account], extra), accept: true });
  await expect(page.locator(WRITE_SHEET)).toBeAttached();
}

/** Every match's box in inches from the sheet's top-left corner, the sheet at true size. */
async function boxes(page: Page, selector: string): Promise<Box[]> {
  return page.evaluate(([sheetSel, sel]) => {
    const sheet = document.querySelector<HTMLElement>(sheetSel!)!;
    sheet.style.transform = "none";
    const o = sheet.getBoundingClientRect();
    return [...sheet.querySelectorAll<HTMLElement>(sel!)].map((el) => {
      const r = el.getBoundingClientRect();
      return {
        x: (r.left - o.left) / 96, y: (r.top - o.top) / 96, w: r.width / 96, h: r.height / 96,
        right: (r.right - o.left) / 96, bottom: (r.bottom - o.top) / 96, text: el.innerText,
      };
    });
  }, [WRITE_SHEET, selector] as const);
}

async function box(page: Page, selector: string, index = 0): Promise<Box> {
  const all = await boxes(page, selector);
  expect(all.length, `${selector} is on the sheet`).toBeGreaterThan(index);
  return all[index]!;
}

function near(actual: number, expected: number, what: string, tolerance = 0.006): void {
  expect(Math.abs(actual - expected), `${what}: ${actual.toFixed(4)} in, expected ${expected}`).toBeLessThanOrEqual(tolerance);
}

async function typeCheck(page: Page, fields: Record<string, string>): Promise<void> {
  for (const [id, value] of Object.entries(fields)) await page.fill(`#${id}`, value);
}

test.describe("blank-stock furniture in inches", () => {
  test("business voucher on top: the worked example", async ({ page }) => {
    await open(page, bank({ layout: "top" }));
    // [what, selector, index, x, y, width or null]
    const placed: [string, string, number, number, number, number | null][] = [
      ["date label", '[data-edit="lbl:date"]', 0, 6.07, 0.97, null],
      ["pay-to label", '[data-edit="lbl:payTo"]', 0, 0.45, 1.36, null],
      ["amount box", ".box", 0, 6.75, 1.32, 1.4],
      ["dollar sign", ".dol", 0, 6.81, 1.37, null],
      ["dollars label", '[data-edit="lbl:dollars"]', 0, 7.52, 1.82, null],
      ["memo label", '[data-edit="lbl:memo"]', 0, 0.38, 2.7, null],
      ["signature label", ".lbl.tiny", 0, 5.2, 2.76, null],
      ["date rule", ".ln", 0, 6.5, 1.12, 1.35],
      ["payee rule", ".ln", 1, 1.15, 1.58, 5.54],
      ["amount-words rule", ".ln", 2, 0.45, 1.96, 7],
      ["memo rule", ".ln", 3, 0.75, 2.85, 3.67],
      ["signature rule", ".ln", 4, 5.2, 2.72, 2.9],
      ["routing block", ".micr", 1, 2.81, 3.13, null],
    ];
    for (const [what, selector, index, x, y, w] of placed) {
      const b = await box(page, selector, index);
      near(b.x, x, `${what} x`);
      near(b.y, y, `${what} y`);
      if (w !== null) near(b.w, w, `${what} width`);
    }
    near((await box(page, ".box")).h, 0.3, "amount box height");
    const checkBlock = await box(page, ".micr", 0);
    near(checkBlock.right, 2.685, "business check-number block's right end");
    expect(checkBlock.text).toBe("C001001C");
    expect((await box(page, ".micr", 1)).text).toBe("A011000015A 123456789C");
  });

  test("wallet check: amount box, signature rule, words and signature sizes", async ({ page }) => {
    await open(page, bank({ layout: "wallet", slot: 0, printSig: true, signature: SIGNATURE }));
    await typeCheck(page, { cAmount: "12.50" });
    const left = 2.5; // the wallet check's corner on the page
    const amountBox = await box(page, ".box");
    near(amountBox.x - left, 4.25, "amount box x");
    near(amountBox.y, 1.06, "amount box y");
    near(amountBox.w, 1.4, "amount box width");
    near(amountBox.h, 0.26, "amount box height");
    const sigRule = await box(page, ".sigln");
    near(sigRule.x - left, 2.7, "signature rule start");
    near(sigRule.x + sigRule.w - left, 5.22, "signature rule end");
    near(sigRule.y, 2.05, "signature rule y");
    near((await box(page, ".wd")).w, 4.67, "words field width");
    near((await box(page, "img.sig")).h, 0.44, "signature image height");
  });

  test("business words field and signature image sizes", async ({ page }) => {
    await open(page, bank({ layout: "middle", printSig: true, signature: SIGNATURE }));
    await typeCheck(page, { cAmount: "12.50" });
    const words = await box(page, ".wd");
    near(words.w, 6.97, "words field width");
    expect(words.text).toMatch(/^Twelve and 50\/100 \*+$/);
    near((await box(page, "img.sig")).h, 0.55, "signature image height");
    // The middle check sits 3.5 in down the page: every item moves with it.
    near((await box(page, ".micr", 1)).y, 3.5 + 3.13, "routing block y on a middle check");
  });

  test("the whole-print shift moves the print but not the paper", async ({ page }) => {
    await open(page, bank({ layout: "top", offX: 0.1, offY: -0.05, texts: [
      { id: "t1", text: "PAGE NOTE", anchor: "page", x: 1, y: 1, size: 10, font: "Arial", color: "", bold: false, italic: false, align: "" },
      { id: "t2", text: "   ", anchor: "check", x: 1, y: 1 },
    ] }));
    near((await box(page, ".micr", 1)).x, 2.91, "shifted routing block x");
    near((await box(page, ".micr", 1)).y, 3.08, "shifted routing block y");
    near((await box(page, ".stockbg")).x, 0, "check paper x");
    const lines = await boxes(page, ".xt");
    expect(lines.map((l) => l.text)).toEqual(["PAGE NOTE"]);
    near(lines[0]!.x, 1.1, "page-anchored line x");
    near(lines[0]!.y, 0.95, "page-anchored line y");
  });

  test("an empty pay-to label goes, its rule stays; no fraction without a code", async ({ page }) => {
    await open(page, bank({ layout: "top", fraction: "", labels: { payTo: "", sig: "" } }));
    await expect(page.locator(`${WRITE_SHEET} [data-edit="lbl:payTo"]`)).toHaveCount(0);
    await expect(page.locator(`${WRITE_SHEET} .lbl.tiny`)).toHaveCount(0);
    await expect(page.locator(`${WRITE_SHEET} .frac`)).toHaveCount(0);
    const payeeRule = await box(page, ".ln", 1);
    near(payeeRule.x, 1.15, "payee rule start");
    near(payeeRule.w, 5.54, "payee rule width");
    await expect(page.locator(`${WRITE_SHEET} .sigln`)).toHaveCount(1);
  });

  test("an empty business name prints as Business name, in bold, with no address lines", async ({ page }) => {
    await open(page, bank({ name: "", bankName: "" }));
    const blocks = await boxes(page, ".co");
    expect(blocks.map((b) => b.text)).toEqual(["Business name", "Bank name"]);
    await expect(page.locator(`${WRITE_SHEET} .co b`).first()).toHaveText("Business name");
  });
});

test.describe("MICR line with the built-in font", () => {
  test("ten characters at 12 pt span 1.25 in, the space included", async ({ page }) => {
    await open(page, bank({ layout: "top", nextNo: 12345678 }));
    const checkBlock = await box(page, ".micr", 0);
    expect(checkBlock.text).toBe("C12345678C");
    near(checkBlock.w, 1.25, "ten characters", 0.002);
    const routing = await box(page, ".micr", 1);
    expect(routing.text).toHaveLength(22);
    near(routing.w, 2.75, "twenty-two characters with a space", 0.002);
    // One character cell between the blocks, whatever the check number's length.
    near(routing.x - checkBlock.right, 0.125, "gap between blocks", 0.002);
  });

  test("a letter the font lacks is drawn by the next family", async ({ page }) => {
    await open(page, bank({ layout: "top" }), { micrMap: { t: "E", o: "C" } });
    const routing = await box(page, ".micr", 1);
    expect(routing.text).toBe("E011000015E 123456789C");
    // Twenty MICR cells of 0.125 in and two E of Courier Prime, 0.6 em of 12 pt = 0.1 in each.
    near(routing.w, 20 * 0.125 + 2 * 0.1, "line with two fallback letters", 0.004);
  });

  test("the lower-case and OCR symbol characters draw the same glyphs as A and C", async ({ page }) => {
    await open(page, bank({ layout: "wallet" }), { micrMap: { t: "\u2446", o: "c" } });
    const line = await box(page, ".micr");
    expect(line.text).toBe("\u2446011000015\u2446 123456789c 1001");
    near(line.w, 27 * 0.125, "personal line", 0.002);
  });
});

test.describe("ghost rendering, values and stubs", () => {
  test("pre-printed stock shows the furniture faintly and only in the preview", async ({ page }) => {
    await open(page, bank({ stock: "preprinted", layout: "top" }));
    const sheet = page.locator(WRITE_SHEET);
    await expect(sheet.locator(".co.gh")).toHaveCount(2);
    await expect(sheet.locator(".micr.gh")).toHaveCount(2);
    await expect(sheet.locator(".ln:not(.gh), .co:not(.gh), .micr:not(.gh), .lbl:not(.gh)")).toHaveCount(0);
    await expect(sheet.locator(".stockbg")).toHaveCount(1);
    await expect(sheet.locator(".perf")).toHaveCount(2);
    const ghost = await sheet.locator(".co.gh").first().evaluate((el) => getComputedStyle(el).color);
    expect(ghost).toBe("rgb(142, 168, 154)");
  });

  test("blank stock draws the furniture in black, with no ghost", async ({ page }) => {
    await open(page, bank({ layout: "wallet" }));
    const sheet = page.locator(WRITE_SHEET);
    await expect(sheet.locator(".gh")).toHaveCount(0);
    await expect(sheet.locator(".perf")).toHaveCount(3); // two cuts and the side stub's edge
    const ink = await sheet.locator(".micr").first().evaluate((el) => getComputedStyle(el).color);
    expect(ink).toBe("rgb(0, 0, 0)");
  });

  test("values, stubs and the 12-item limit", async ({ page }) => {
    await open(page, bank({ layout: "top" }));
    const items = Array.from({ length: 13 }, (_, i) => `Item ${i + 1} | ${i + 1}`).join("\n");
    await typeCheck(page, {
      cNo: "42", cDate: "2026-03-04", cPayee: "ACME", cAmount: "1234.5", cMemo: "Spring order",
      cAddr: "  \n123 Main St\n\n  ", cItems: items,
    });
    const sheet = page.locator(WRITE_SHEET);
    await expect(sheet.locator('[data-edit="write:cDate"]')).toHaveText("03/04/2026");
    await expect(sheet.locator(".num")).toHaveText("**1,234.50");
    await expect(sheet.locator(".addr")).toHaveJSProperty("innerText", "ACME\n123 Main St");
    await expect(sheet.locator(".cno")).toHaveText("42");
    const stubs = sheet.locator(".stub");
    await expect(stubs).toHaveCount(2);
    for (const stub of await stubs.all()) {
      await expect(stub.locator(".sh")).toContainText("Harbor Studio");
      await expect(stub.locator(".sh")).toContainText("Check 42");
      await expect(stub.locator("table").first().locator("tbody td")).toHaveText(["03/04/2026", "ACME", "Spring order", "$1,234.50"]);
      const rows = stub.locator("table").nth(1).locator("tbody tr");
      await expect(rows).toHaveCount(12);
      await expect(rows.last()).toHaveText(/Item 12\s*\$12\.00/);
    }
  });

  test("no amount: neither amount field, and the stub shows $0.00 for zero but nothing for no number", async ({ page }) => {
    await open(page, bank({ layout: "top" }));
    const sheet = page.locator(WRITE_SHEET);
    await typeCheck(page, { cAmount: "0" });
    await expect(sheet.locator(".num, .wd")).toHaveCount(0);
    await expect(sheet.locator(".stub td.r").first()).toHaveText("$0.00");
    await typeCheck(page, { cAmount: "abc" });
    await expect(sheet.locator(".num, .wd")).toHaveCount(0);
    await expect(sheet.locator(".stub td.r").first()).toHaveText("");
  });

  test("the side stub of a wallet check", async ({ page }) => {
    await open(page, bank({ layout: "wallet", slot: 1 }));
    await typeCheck(page, { cNo: "77", cDate: "2026-12-01", cPayee: "Dr. Lee", cAmount: "80", cMemo: "" });
    const stub = page.locator(`${WRITE_SHEET} .stub.side`);
    await expect(stub.locator(".sh")).toHaveText(/77\s*12\/01\/2026/);
    await expect(stub.locator(".ss")).toHaveText(["Dr. Lee", "$80.00"]);
    const b = await box(page, ".stub.side");
    near(b.x, 0.18, "side stub x");
    near(b.y, 2.833 + 0.22, "side stub y");
    near(b.w, 2.1, "side stub width");
  });

  test("user text stays text on the sheet", async ({ page }) => {
    const hostile = `<img src=x onerror="document.title='owned'"><b>x</b>`;
    await open(page, bank({ name: hostile, addr1: "<i>1</i>", layout: "top", texts: [
      { id: "t1", text: hostile, anchor: "check", x: 1, y: 1 },
    ] }));
    await typeCheck(page, { cPayee: hostile, cMemo: "&amp;", cItems: `${hostile} | 5` });
    const sheet = page.locator(WRITE_SHEET);
    await expect(sheet.locator('[data-edit="write:cPayee"]')).toHaveText(hostile);
    await expect(sheet.locator('[data-edit="write:cMemo"]')).toHaveText("&amp;");
    await expect(sheet.locator(".co").first()).toContainText(hostile);
    await expect(sheet.locator(".stub").first()).toContainText(hostile);
    await expect(sheet.locator(".xt")).toHaveText(hostile);
    await expect(sheet.locator("img:not(.sig), i")).toHaveCount(0);
    expect(await page.title()).not.toBe("owned");
  });

  test("every item with an edit target tells how to move and edit it", async ({ page }) => {
    await open(page, bank({ layout: "top", logo: SIGNATURE, printSig: true, signature: SIGNATURE }));
    await typeCheck(page, { cPayee: "ACME", cAmount: "5" });
    const tags = await page.locator(`${WRITE_SHEET} [data-edit]`).evaluateAll((els) =>
      els.map((el) => `${(el as HTMLElement).dataset.drag ?? "-"} ${(el as HTMLElement).dataset.edit} ${el.getAttribute("title")}`));
    for (const expected of [
      "field:company acct:name", "field:bank acct:bankName", "field:checkNo write:cNo", "- lbl:date", "field:sigLine lbl:sig",
      "field:micr acct:routing", "logo:logo design:logo", "field:payee write:cPayee", "field:amountNum write:cAmount",
      "field:amountWords write:cAmount", "field:signature design:sig",
    ]) {
      expect(tags).toContain(`${expected} Drag to move, double-click to edit`);
    }
    expect(tags.every((t) => t.endsWith(" Drag to move, double-click to edit"))).toBe(true);
  });
});

test.describe("fitting the preview", () => {
  async function setWidth(page: Page, px: number): Promise<void> {
    await page.locator("#tab-write .preview-wrap").evaluate((el, w) => { (el as HTMLElement).style.width = `${w}px`; }, px);
  }

  /** Where the sheet's corner and the check paper's corner show, in container pixels, and the scale. */
  async function framing(page: Page, tab = "write") {
    return page.locator(`#tab-${tab} .preview-wrap`).evaluate((wrap) => {
      const w = wrap.getBoundingClientRect();
      const s = wrap.querySelector(".sheet")!.getBoundingClientRect();
      const paper = wrap.querySelector(".stockbg")!.getBoundingClientRect();
      return {
        scale: s.width / 816, height: w.height, width: w.width,
        sheetX: s.left - w.left, sheetY: s.top - w.top, paperX: paper.left - w.left, paperY: paper.top - w.top,
      };
    });
  }

  test("full page in a 612 px column: scale 0.75, 792 px high", async ({ page }) => {
    await open(page, bank());
    await page.click('#tab-write [data-zoom="page"]');
    await setWidth(page, 612);
    await expect.poll(async () => (await framing(page)).height).toBeCloseTo(792, 1);
    const f = await framing(page);
    expect(f.scale).toBeCloseTo(0.75, 4);
    expect([f.sheetX, f.sheetY]).toEqual([0, 0]);
  });

  test("check zoom on a business check at the top in 874 px", async ({ page }) => {
    await open(page, bank({ layout: "top" }));
    await setWidth(page, 874);
    await expect.poll(async () => (await framing(page)).height).toBeCloseTo(374, 1);
    const f = await framing(page);
    const s = 874 / 839.04;
    expect(f.scale).toBeCloseTo(s, 4);
    expect(f.sheetX).toBeCloseTo(0.12 * 96 * s, 1);
    expect(f.sheetY).toBeCloseTo(0.12 * 96 * s, 1);
  });

  test("check zoom on a wallet check in the middle, shifted print, unmoved frame", async ({ page }) => {
    await open(page, bank({ layout: "wallet", slot: 1, offX: 0.3, offY: 0.2 }));
    await setWidth(page, 600);
    const s = 600 / ((6 + 0.24) * 96);
    // The box takes its new width at once; the sheet is fitted to it in the next frame.
    await expect.poll(async () => (await framing(page)).width).toBe(600);
    await expect.poll(async () => (await framing(page)).scale).toBeCloseTo(s, 4);
    const f = await framing(page);
    expect(f.scale).toBeCloseTo(s, 4);
    expect(f.sheetX / (96 * s)).toBeCloseTo(-2.38, 3);
    expect(f.sheetY / (96 * s)).toBeCloseTo(-2.713, 3);
    expect(f.paperX / (96 * s)).toBeCloseTo(0.12, 3);
    expect(f.height).toBeCloseTo((2.833 + 0.24) * 96 * s, 1);
  });

  test("zoom is shared by both tabs, never rebuilds the sheet, and a hidden preview fits when shown", async ({ page }) => {
    await open(page, bank({ layout: "top" }));
    await page.locator(WRITE_SHEET).evaluate((el) => { (el as HTMLElement).dataset.mark = "same"; });
    await page.click('#tab-write [data-zoom="page"]');
    await expect(page.locator('[data-zoom="page"].on')).toHaveCount(2);
    await expect(page.locator('[data-zoom="check"].on')).toHaveCount(0);
    await expect(page.locator(`${WRITE_SHEET}[data-mark="same"]`)).toHaveCount(1);
    await page.setViewportSize({ width: 1100, height: 900 });
    await expect.poll(async () => { const f = await framing(page); return f.height / f.width; }).toBeCloseTo(11 / 8.5, 3);
    await expect(page.locator(`${WRITE_SHEET}[data-mark="same"]`)).toHaveCount(1);

    await page.click('[data-tab="design"]');
    await expect.poll(async () => (await framing(page, "design")).width).toBeGreaterThan(0);
    await expect.poll(async () => { const f = await framing(page, "design"); return f.height / f.width; }).toBeCloseTo(11 / 8.5, 3);
    await page.click('#tab-design [data-zoom="check"]');
    await expect(page.locator('#tab-write [data-zoom="check"]')).toHaveClass(/\bon\b/);
    await expect.poll(async () => { const f = await framing(page, "design"); return f.height / f.width; }).toBeCloseTo(3.74 / 8.74, 3);
  });
});

test.describe("the largest amount and a long payee, as the preview sets them", () => {
  const LONG_PAYEE = "Harbor Street Bakery and Catering Company of the Greater Bay Area LLC.";
  const WORDS = "Nine Hundred Eighty-Seven Million Six Hundred Fifty-Four Thousand Three Hundred Twenty-One and 99/100";
  // [format, payee that fits it]: on a wallet check seventy characters of Courier cannot fit at
  // a legible size, so its case is the longest name that does.
  const cases: [string, object, string][] = [
    ["top", {}, LONG_PAYEE],
    ["three", {}, LONG_PAYEE],
    ["wallet", {}, LONG_PAYEE.slice(0, 45)],
    ["wallet0", {}, LONG_PAYEE.slice(0, 45)],
    ["custom", { custom: { W: 7, H: 3, x: 0.75, y: 1 } }, LONG_PAYEE.slice(0, 55)],
  ];
  for (const [layout, extra, payee] of cases) {
    test(`${layout}: every value whole inside its field, only the bank line in the clear band`, async ({ page }) => {
      await open(page, bank({ layout, ...extra }));
      await typeCheck(page, { cNo: "1001", cDate: "2026-03-04", cPayee: payee, cAmount: "987654321.99", cMemo: "Invoice 2291", cAddr: "1234 Example Street\nAnytown, ST 00000" });
      await expect(page.locator(`${WRITE_SHEET} .wd`)).toContainText("99/100");
      const frame = await page.evaluate(([sel]) => {
        const sheet = document.querySelector<HTMLElement>(sel!)!;
        sheet.style.transform = "none";
        const o = sheet.getBoundingClientRect();
        const inch = (r: DOMRect) => ({ left: (r.left - o.left) / 96, right: (r.right - o.left) / 96, top: (r.top - o.top) / 96, bottom: (r.bottom - o.top) / 96 });
        // The text itself, without the asterisk fill that is meant to be clipped.
        const words = sheet.querySelector(".wd")!;
        const wordsText = (words as HTMLElement).innerText.replace(/\s*\**$/, "").replace(/\n/g, " ");
        for (const fill of sheet.querySelectorAll(".fill")) fill.remove();
        const textBox = (el: Element) => { const range = document.createRange(); range.selectNodeContents(el); return inch(range.getBoundingClientRect()); };
        const wordsBox = inch(words.getBoundingClientRect());
        const rules = [...sheet.querySelectorAll(".ln")].map((el) => inch(el.getBoundingClientRect()));
        const stock = inch(sheet.querySelector(".stockbg")!.getBoundingClientRect());
        const ink = [...sheet.querySelectorAll(".f:not(.micr)")].map((el) => ({ cls: el.className, ...inch(el.getBoundingClientRect()) }));
        return {
          wordsText,
          words: textBox(words), wordsBox,
          payee: textBox(sheet.querySelector('[data-drag="field:payee"]')!), payeeRule: rules[1]!,
          amount: textBox(sheet.querySelector(".num")!), box: inch(sheet.querySelector(".box")!.getBoundingClientRect()),
          stock, ink, warnings: document.getElementById("writeWarn")!.innerText,
        };
      }, [WRITE_SHEET] as const);
      expect(frame.wordsText).toBe(WORDS);
      expect(frame.words.right).toBeLessThanOrEqual(frame.wordsBox.right + PIXEL);
      expect(frame.payee.right, "payee inside its line").toBeLessThanOrEqual(frame.payeeRule.right + PIXEL);
      expect(frame.amount.right, "amount inside its box").toBeLessThanOrEqual(frame.box.right + PIXEL);
      expect(frame.warnings).toContain("The amount in words is set in smaller type to print whole.");
      const band = frame.stock.bottom - 0.625;
      for (const item of frame.ink) {
        if (item.bottom > frame.stock.top && item.top < frame.stock.bottom) {
          expect(item.bottom, `${item.cls} stays out of the clear band`).toBeLessThanOrEqual(band + PIXEL);
        }
      }
    });
  }
});
