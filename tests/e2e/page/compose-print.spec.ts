// What reaches paper: Chromium's PDF of the print sheet, read back with poppler's tools and
// measured in inches on the rendered page.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith } from "../fixtures";

const DPI = 300;

interface Gray { width: number; height: number; at(xIn: number, yIn: number): number; pixels: Uint8Array }

let work = "";
test.beforeAll(() => { work = mkdtempSync(join(tmpdir(), "pennaloft-print-")); });
test.afterAll(() => rmSync(work, { recursive: true, force: true }));

/** Replaces the web view's print with a capture: the sheet in the print root at the moment of printing. */
async function capturePrints(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as { __printed: Element[]; print: () => void };
    w.__printed = [];
    w.print = () => {
      const sheet = document.querySelector("#print-root .sheet");
      if (sheet) w.__printed.push(sheet);
    };
  });
}

/** Puts the last printed sheet back into the print root and prints the page to PDF. */
async function pdfOfLastPrint(page: Page, name: string): Promise<string> {
  await expect.poll(() => page.evaluate(() => (window as unknown as { __printed: Element[] }).__printed.length)).toBeGreaterThan(0);
  // The print is over once its sheet has left the print root; putting it back earlier would see
  // the print's own clean-up take it away again in the middle of the PDF.
  await expect(page.locator("#print-root")).toBeEmpty();
  await page.evaluate(() => {
    const printed = (window as unknown as { __printed: Element[] }).__printed;
    document.getElementById("print-root")!.replaceChildren(printed[printed.length - 1]!);
  });
  const path = join(work, `${name}.pdf`);
  await page.pdf({ path, preferCSSPageSize: true, printBackground: true });
  return path;
}

function render(pdf: string): Gray {
  const base = pdf.replace(/\.pdf$/, "");
  execFileSync("pdftoppm", ["-r", String(DPI), "-gray", "-singlefile", pdf, base]);
  const data = readFileSync(`${base}.pgm`);
  // Binary PGM: "P5", width, height, maximum, one byte per pixel.
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.subarray(0, 64).toString("latin1"));
  if (!header) throw new Error("pdftoppm wrote no PGM");
  const width = Number(header[1]);
  const height = Number(header[2]);
  const pixels = data.subarray(header[0].length);
  return { width, height, pixels, at: (x, y) => pixels[Math.round(y * DPI) * width + Math.round(x * DPI)]! };
}

/** The ink (dark pixels) inside a rectangle given in inches: its extent in inches, or null. */
function inkIn(g: Gray, x1: number, y1: number, x2: number, y2: number) {
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (let py = Math.round(y1 * DPI); py < Math.round(y2 * DPI); py++) {
    for (let px = Math.round(x1 * DPI); px < Math.round(x2 * DPI); px++) {
      if (g.pixels[py * g.width + px]! < 128) {
        minX = Math.min(minX, px); maxX = Math.max(maxX, px + 1);
        minY = Math.min(minY, py); maxY = Math.max(maxY, py + 1);
      }
    }
  }
  return minX === Infinity ? null : { left: minX / DPI, right: maxX / DPI, top: minY / DPI, bottom: maxY / DPI };
}

function pdfInfo(pdf: string): string {
  return execFileSync("pdfinfo", [pdf]).toString();
}

function pdfText(pdf: string): string {
  return execFileSync("pdftotext", ["-layout", pdf, "-"]).toString();
}

const ACCOUNT = {
  id: "a1", name: "Harbor Studio", addr1: "120 Wharf Street", bankName: "First Coastal Bank",
  stock: "blank", layout: "top", routing: "011000015", acct: "123456789", nextNo: 1001,
};

async function printCheck(page: Page, account: object): Promise<void> {
  await capturePrints(page);
  await openApp(page, { doc: docWith([account]), accept: true });
  await page.fill("#cNo", "1001");
  await page.fill("#cDate", "2026-03-04");
  await page.fill("#cPayee", "Northwind Paper Supply");
  await page.fill("#cAmount", "1250.75");
  await page.fill("#cMemo", "Invoice 2291");
  await page.click("#btnPrint");
}

test("a blank-stock check prints alone on one Letter page, with the bank line where banks read it", async ({ page }) => {
  await printCheck(page, ACCOUNT);
  // The print is over: the confirmation is asked and the print root is empty again.
  await expect(page.locator("#dlg")).toBeVisible();
  await expect(page.locator("#print-root")).toBeEmpty();

  const pdf = await pdfOfLastPrint(page, "check");
  const info = pdfInfo(pdf);
  expect(info).toMatch(/^Pages:\s+1$/m);
  expect(info).toMatch(/^Page size:\s+612 x 792 pts \(letter\)/m);

  const text = pdfText(pdf);
  expect(text).toContain("Northwind Paper Supply");
  expect(text).toContain("First Coastal Bank");
  for (const chrome of ["Write a check", "Print check", "Did check", "Terms and disclaimer", "Drag anything"]) {
    expect(text, `the page's ${chrome} does not print`).not.toContain(chrome);
  }

  const g = render(pdf);
  expect([g.width, g.height]).toEqual([8.5 * DPI, 11 * DPI]);
  // The transit field fills positions 43 to 33: its cell starts 5 11/16 in from the right edge
  // (2.81 in from the left, to the hundredth the positions are kept in); the transit symbol's ink
  // begins 102/1000 em (0.017 in at 12 pt) into its cell and the field's last ink ends the same
  // way inside position 33, 4 5/16 in from the right edge. Its foot is 0.228 in above the
  // check's bottom edge at 3.5 in (a bank reads the foot anywhere from 0.125 to 0.25 in above the edge).
  const micr = inkIn(g, 2.75, 3.0, 6.0, 3.49);
  expect(micr, "the bank line prints").not.toBeNull();
  expect(Math.abs(micr!.left - (8.5 - 5.6875 + 0.017)), `routing block ink starts at ${micr!.left} in`).toBeLessThanOrEqual(0.01);
  const transit = inkIn(g, 2.75, 3.0, 8.5 - 4.3125 + 0.06, 3.49);
  expect(Math.abs(transit!.right - (8.5 - 4.3125 - 0.017)), `transit field ink ends at ${transit!.right} in`).toBeLessThanOrEqual(0.02);
  expect(Math.abs(3.5 - micr!.bottom - 0.228), `MICR foot ${3.5 - micr!.bottom} in above the edge`).toBeLessThanOrEqual(1 / 64);
  expect(Math.abs(micr!.bottom - micr!.top - 0.117), "E-13B character height").toBeLessThanOrEqual(0.01);
  // The check-number block's cell ends one character cell (0.125 in) left of the routing start, at
  // 2.685 in, leaving position 44 blank; its closing on-us symbol keeps 102/1000 em of that cell clear.
  const checkBlock = inkIn(g, 1.4, 3.0, 2.75, 3.49);
  expect(checkBlock, "the check-number block prints").not.toBeNull();
  expect(Math.abs(checkBlock!.right - 2.668), `check-number block ink ends at ${checkBlock!.right} in`).toBeLessThanOrEqual(0.01);
  expect(Math.abs(checkBlock!.left - (2.685 - 1 + 0.017)), "eight cells of the check-number block").toBeLessThanOrEqual(0.01);
  // The clear band, the bottom 5/8 in of the check, holds the bank line's ink and nothing else.
  const band = inkIn(g, 0, 3.5 - 0.625, 8.5, 3.5);
  expect(band!.top, "nothing above the bank line reaches into the clear band").toBeGreaterThanOrEqual(micr!.top - 0.001);
  // Nothing of the application is drawn around the sheet: the page's corners are paper.
  expect(inkIn(g, 0, 0, 8.5, 0.2)).toBeNull();
  expect(inkIn(g, 0, 10.8, 8.5, 11)).toBeNull();
});

test("pre-printed stock prints only the values and the stubs", async ({ page }) => {
  await printCheck(page, { ...ACCOUNT, stock: "preprinted" });
  const printed = await page.evaluate(() => {
    const sheet = (window as unknown as { __printed: Element[] }).__printed[0]!;
    return [...sheet.children].map((el) => el.getAttribute("class")).filter((c, i, all) => all.indexOf(c) === i);
  });
  // The ink layer draws what the items hold, so it holds only the values too (the PDF's text below).
  expect(printed.sort()).toEqual(["f v", "f v num", "f v wd", "ink", "stub"]);
  const text = pdfText(await pdfOfLastPrint(page, "preprinted"));
  expect(text).toContain("Northwind Paper Supply");
  for (const furniture of ["First Coastal Bank", "DATE", "MEMO", "AUTHORIZED SIGNATURE"]) {
    expect(text, `${furniture} is already on the paper`).not.toContain(furniture);
  }
});

test("the alignment test sheet: inch ticks on the paper, dashed labelled boxes, no stubs", async ({ page }) => {
  await capturePrints(page);
  // A whole-print shift moves the frame and the fields, never the ticks that measure the printer.
  await openApp(page, { doc: docWith([{ ...ACCOUNT, layout: "wallet0", slot: 1, offX: 0.2, offY: 0.1 }]), accept: true });
  await page.click('[data-tab="layout"]');
  await page.click("#btnTest");
  const pdf = await pdfOfLastPrint(page, "alignment");
  expect(pdfInfo(pdf)).toMatch(/^Pages:\s+1$/m);
  expect(pdfInfo(pdf)).toMatch(/^Page size:\s+612 x 792 pts \(letter\)/m);

  const g = render(pdf);
  const runs = (along: "x" | "y", at: number): number[] => {
    const centres: number[] = [];
    let start = -1;
    const length = along === "x" ? g.width : g.height;
    for (let p = 0; p <= length; p++) {
      const dark = p < length && (along === "x" ? g.at(p / DPI, at) : g.at(at, p / DPI)) < 128;
      if (dark && start < 0) start = p;
      if (!dark && start >= 0) { centres.push((start + p) / 2 / DPI); start = -1; }
    }
    return centres;
  };
  // Along the top edge, 0.1 in down, and along the left edge, 0.1 in in: only the ticks are there.
  const top = runs("x", 0.1);
  const left = runs("y", 0.1);
  expect(top.length, `top ticks at ${top.map((x) => x.toFixed(3))}`).toBe(8);
  expect(left.length, `left ticks at ${left.map((y) => y.toFixed(3))}`).toBe(10);
  top.forEach((x, i) => expect(Math.abs(x - (i + 1)), `top tick ${i + 1} at ${x} in`).toBeLessThanOrEqual(0.01));
  left.forEach((y, i) => expect(Math.abs(y - (i + 1)), `left tick ${i + 1} at ${y} in`).toBeLessThanOrEqual(0.01));

  // The dashed frame: where the print expects the check (corner 1.25, 3.667 plus the shift).
  const frameLeft = inkIn(g, 1.45 - 0.02, 4.0, 1.45 + 0.03, 6.0);
  expect(frameLeft, "the frame's left edge").not.toBeNull();
  expect(Math.abs(frameLeft!.left - 1.45)).toBeLessThanOrEqual(0.01);

  const text = pdfText(pdf).replace(/\s+/g, " ");
  expect(text).toContain("Alignment test for Harbor Studio.");
  expect(text).toContain("Tick marks along the top and left edges are one inch apart");
  for (const label of ["Date", "Pay to", "Amount ($)", "Amount in words", "Mailing address", "Memo"]) {
    expect(text, `the ${label} box is labelled`).toContain(label);
  }
  expect(text).toContain("Sample Payee Company LLC");
  expect(text, "no stubs on the test sheet").not.toContain("Description");

  // The printer scale check, fixed to the paper below the check: a bar of exactly 4 in, and 32
  // built-in MICR characters over it whose first and last (the same glyph) stand 31 × 1/8 in apart.
  expect(text).toContain("This line must measure exactly 4 inches. If it does not, your printer is scaling the page: set Scale to 100 %.");
  const bar = inkIn(g, 2.0, 10.1, 6.5, 10.23);
  expect(bar, "the 4 in bar").not.toBeNull();
  expect(Math.abs(bar!.left - 2.25), `bar starts at ${bar!.left}`).toBeLessThanOrEqual(0.01);
  expect(Math.abs(bar!.right - bar!.left - 4), `bar is ${bar!.right - bar!.left} in`).toBeLessThanOrEqual(0.01);
  const glyphRuns = runsAcross(g, 2.0, 6.5, 9.9, 10.08);
  expect(glyphRuns.length, "32 characters in one line").toBe(32);
  const pitch = glyphRuns[31]![0] - glyphRuns[0]![0];
  expect(Math.abs(pitch - 3.875), `first to last character: ${pitch} in`).toBeLessThanOrEqual(0.01);
});

/** Runs of columns holding ink between two heights, as [left, right] in inches. */
function runsAcross(g: Gray, x1: number, x2: number, y1: number, y2: number): Array<[number, number]> {
  const runs: Array<[number, number]> = [];
  let start = -1;
  for (let px = Math.round(x1 * DPI); px <= Math.round(x2 * DPI); px++) {
    let dark = false;
    for (let py = Math.round(y1 * DPI); py < Math.round(y2 * DPI) && !dark; py++) dark = g.pixels[py * g.width + px]! < 128;
    if (dark && start < 0) start = px;
    if (!dark && start >= 0) { runs.push([start / DPI, px / DPI]); start = -1; }
  }
  return runs;
}

test.describe("values that must print whole", () => {
  const PAYEE = "Harbor Street Bakery and Catering Company of the Greater Bay Area LLC.";
  const WORDS = "Nine Hundred Eighty-Seven Million Six Hundred Fifty-Four Thousand Three Hundred Twenty-One and 99/100";

  async function write(page: Page, layout: string, payee: string): Promise<void> {
    await capturePrints(page);
    await openApp(page, { doc: docWith([{ ...ACCOUNT, layout }]), accept: true });
    await page.fill("#cNo", "1001");
    await page.fill("#cDate", "2026-03-04");
    await page.fill("#cPayee", payee);
    await page.fill("#cAmount", "987654321.99");
    await page.click("#btnPrint");
  }

  test("the largest amount and a 70-character payee print whole on a business voucher", async ({ page }) => {
    expect(PAYEE).toHaveLength(70);
    await write(page, "top", PAYEE);
    await expect(page.locator("#dlg")).toBeVisible();
    const pdf = await pdfOfLastPrint(page, "largest");
    const text = pdfText(pdf).replace(/\s+/g, " ");
    expect(text).toContain(WORDS);
    expect(text).toContain(PAYEE);
    expect(text).toContain("**987,654,321.99");
    // The figures end inside the amount box, whose right border is 0.35 in from the check's edge.
    const figures = inkIn(render(pdf), 6.8, 1.3, 8.5, 1.6);
    expect(figures!.right).toBeLessThanOrEqual(8.5 - 0.35);
  });

  test("a payee too long for a wallet check is refused: nothing printed, nothing recorded", async ({ page }) => {
    await write(page, "wallet", PAYEE);
    await expect(page.locator("#formMsg")).toHaveText(/too long for the pay-to line/);
    expect(await page.evaluate(() => (window as unknown as { __printed: Element[] }).__printed.length)).toBe(0);
    await expect(page.locator("#dlg")).not.toBeVisible();
    await expect(page.locator("#writeWarn")).toContainText("too long for the pay-to line");
  });
});
