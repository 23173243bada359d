// The Layout & alignment tab through its controls: what shows for each format and stock, the
// field positions table, the whole-print shift, Reset field positions, the signature image and
// the MICR font, each change stored and shown on the preview at once.
import { readFileSync } from "node:fs";
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc, answerDialogs, answerQuestion } from "../fixtures";

const PNG_1PX = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");
// A decoder stops at the image's end, so trailing bytes make a real image of any file size.
const pngOfSize = (bytes: number) => Buffer.concat([PNG_1PX, Buffer.alloc(bytes - PNG_1PX.length)]);

function account(extra: object = {}): object {
  return { id: "a1", name: "Harbor Studio", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1001, ...extra };
}

async function openLayout(page: Page, extra: object = {}, doc: object = {}, payee = ""): Promise<void> {
  await openApp(page, { doc: docWith([account(extra)], doc), accept: true });
  if (payee) await page.fill("#cPayee", payee);
  await page.click('[data-tab="layout"]');
}

/** Where the Write tab's preview draws an item, in page inches as the sheet places it. */
async function previewPlace(page: Page, drag: string): Promise<{ left: number; top: number }> {
  return page.evaluate((ref) => {
    const el = document.querySelector<HTMLElement>(`#tab-write .sheet [data-drag="${ref}"]`)!;
    return { left: parseFloat(el.style.left), top: parseFloat(el.style.top) };
  }, drag);
}

test.describe("what the tab shows", () => {
  test("each format shows its own blocks and notes", async ({ page }) => {
    await openLayout(page);
    const format = page.locator('#tab-layout select[data-a="layout"]');
    const cases: Array<[string, boolean, boolean, boolean, string, string]> = [
      ["middle", false, true, false, "Section tops, in inches from the top of the page (match your perforations)", "Stub, check, stub."],
      ["three", true, true, false, "Check tops, in inches from the top of the page", "Three full-size checks, no stubs."],
      ["wallet", true, true, false, "Check tops, in inches from the top of the page", "6 in checks, stub on the left."],
      ["custom", false, false, true, "Check tops, in inches from the top of the page", "Set your own check size and position."],
    ];
    for (const [key, slot, sec, cust, note, desc] of cases) {
      await format.selectOption(key);
      await expect(page.locator("#slotRow"), key).toBeVisible({ visible: slot });
      await expect(page.locator("#secRow"), key).toBeVisible({ visible: sec });
      await expect(page.locator("#custRow"), key).toBeVisible({ visible: cust });
      await expect(page.locator("#fmtDesc"), key).toHaveText(desc);
      if (sec) await expect(page.locator("#secNote"), key).toHaveText(note);
    }
    // The Write tab's select shows the same choice.
    await expect(page.locator('#tab-write select[data-a="layout"]')).toHaveValue("custom");
  });

  test("pre-printed stock hides the MICR block and dims the blank-only rows, which stay editable", async ({ page }) => {
    await openLayout(page, { stock: "preprinted" });
    await expect(page.locator("#micrBlock")).toBeHidden();
    const dimmed = page.locator("#fieldTable tr.dim td:first-child");
    await expect(dimmed).toHaveText([
      "Business name (blank stock)", "Bank name (blank stock)", "Check number (blank stock)",
      "Fractional code (blank stock)", "MICR line, routing start (blank stock)", "Signature line (blank stock)",
    ]);
    await page.locator('[data-fx="company"][data-axis="x"]').fill("0.6");
    expect((await storedDoc(page)).accounts[0].fieldsBy.biz.company.x).toBe(0.6);

    await page.locator('#tab-layout select[data-a="stock"]').selectOption("blank");
    await expect(page.locator("#micrBlock")).toBeVisible();
    await expect(dimmed).toHaveCount(0);
    await expect(page.locator("#micrStatus")).toHaveText("Using Pennaloft MICR (built in).");
    await expect(page.locator("#micrStatus")).toHaveClass("msg ok");
  });

  test("the field table lists every field with its accessible names", async ({ page }) => {
    await openLayout(page);
    await expect(page.locator("#fieldTable thead th")).toHaveText(["", "Across", "Down"]);
    await expect(page.locator("#fieldTable tbody tr")).toHaveCount(13);
    await expect(page.getByRole("spinbutton", { name: "Pay to across" })).toHaveValue("1.2");
    await expect(page.getByRole("spinbutton", { name: "Signature line (blank stock) down" })).toHaveValue("2.72");
  });
});

test.describe("edits land on the preview and in storage at once", () => {
  test("shift, sizes and one field moved by typing", async ({ page }) => {
    await openLayout(page, { stock: "preprinted" }, {}, "Northwind");
    const before = await previewPlace(page, "field:payee");
    await page.getByLabel("Shift right / left (in)").fill("0.25");
    await page.getByLabel("Shift down / up (in)").fill("-0.1");
    await page.getByLabel("Text size (pt)").fill("20");
    await page.getByRole("spinbutton", { name: "Date down" }).fill("1.1");
    const stored = (await storedDoc(page)).accounts[0];
    expect([stored.offX, stored.offY, stored.fontPt, stored.fieldsBy.biz.date.y]).toEqual([0.25, -0.1, 20, 1.1]);
    const after = await previewPlace(page, "field:payee");
    expect(after.left - before.left).toBeCloseTo(0.25, 5);
    expect(after.top - before.top).toBeCloseTo(-0.1, 5);
    expect((await previewPlace(page, "field:date")).top).toBeCloseTo(1.0, 5);
  });

  test("Reset field positions asks, and resets only the current format group", async ({ page }) => {
    const wallet = { payee: { x: 3, y: 3 } };
    await openLayout(page, { layout: "top", fieldsBy: { biz: { payee: { x: 4, y: 4 } }, wallet }, logoPos: { x: 1, y: 1, h: 0.5 } });
    await page.click("#btnResetPos");
    const refused = await answerQuestion(page, false);
    await expect(page.getByRole("spinbutton", { name: "Pay to across" })).toHaveValue("4");
    await page.click("#btnResetPos");
    const taken = await answerQuestion(page, true);
    await expect(page.getByRole("spinbutton", { name: "Pay to across" })).toHaveValue("1.2");
    for (const asked of [refused, taken]) {
      expect(asked).toMatchObject({
        title: "Put every field back to its default position for this account?", confirm: "Reset Positions", destructive: true,
      });
    }
    const stored = (await storedDoc(page)).accounts[0];
    expect(stored.fieldsBy.biz.payee).toEqual({ x: 1.2, y: 1.38 });
    expect(stored.fieldsBy.wallet).toEqual(wallet);
    expect(stored.logoPos).toEqual({ x: 1, y: 1, h: 0.5 });
  });
});

test.describe("signature", () => {
  test("exactly 1,500,000 bytes are taken and switch printing on; one more is refused; remove switches off", async ({ page }) => {
    await openLayout(page);
    const alerts = answerDialogs(page);
    const file = page.locator("#sigFile");

    await file.setInputFiles({ name: "too-big.png", mimeType: "image/png", buffer: pngOfSize(1_500_001) });
    await expect.poll(() => alerts).toEqual(["That image is over 1.5 MB. Crop it or save it smaller, then try again."]);
    expect((await storedDoc(page)).accounts[0].signature ?? null).toBeNull();

    await file.setInputFiles({ name: "sig.png", mimeType: "image/png", buffer: pngOfSize(1_500_000) });
    await expect(page.locator("#sigThumb")).toBeVisible();
    await expect(page.getByLabel("Print signature on checks")).toBeChecked();
    let stored = (await storedDoc(page)).accounts[0];
    expect(stored.printSig).toBe(true);
    expect(stored.signature).toMatch(/^data:image\/png;base64,/);
    await expect(page.locator('#tab-write .sheet [data-drag="field:signature"] img')).toHaveCount(1);

    await page.click("#btnSigClear");
    await expect(page.locator("#sigThumb")).toBeHidden();
    await expect(page.getByLabel("Print signature on checks")).not.toBeChecked();
    stored = (await storedDoc(page)).accounts[0];
    expect([stored.signature, stored.printSig]).toEqual([null, false]);

    // The input was cleared after the first choice, so the same file again is a new choice.
    await file.setInputFiles({ name: "sig.png", mimeType: "image/png", buffer: pngOfSize(1_500_000) });
    await expect(page.locator("#sigThumb")).toBeVisible();
    expect(alerts).toHaveLength(1);
  });
});

test.describe("MICR font", () => {
  const fontFile = () => readFileSync(new URL("../../../dist/fonts/roboto-mono-latin-400-normal.woff2", import.meta.url));

  test("a font file is used under its own name; a file that is no font changes nothing; back to built-in", async ({ page }) => {
    await openLayout(page, {}, { micrMap: { t: "T", o: "O" } });
    const micrFile = page.locator("#micrFile");
    await micrFile.setInputFiles({ name: "bank-micr.woff2", mimeType: "font/woff2", buffer: fontFile() });
    await expect(page.locator("#micrStatus")).toHaveText("Using bank-micr.woff2.");
    let stored = await storedDoc(page);
    expect(stored.micrFont.name).toBe("bank-micr.woff2");
    expect(stored.micrFont.data).toMatch(/^data:/);
    expect(stored.micrMap).toEqual({ t: "T", o: "O" });

    const savedBefore = JSON.stringify(stored);
    await micrFile.setInputFiles({ name: "notes.ttf", mimeType: "font/ttf", buffer: Buffer.from("not a font at all") });
    await expect(page.locator("#micrStatus")).toHaveText("That file couldn't be read as a font. Try a .ttf or .otf MICR font.");
    await expect(page.locator("#micrStatus")).toHaveClass("msg err");
    expect(JSON.stringify(await storedDoc(page))).toBe(savedBefore);

    await page.click("#btnMicrBuiltin");
    await expect(page.locator("#micrStatus")).toHaveText("Using Pennaloft MICR (built in).");
    await expect(page.locator("#micrT")).toHaveValue("A");
    await expect(page.locator("#micrO")).toHaveValue("C");
    stored = await storedDoc(page);
    expect(stored.micrFont).toEqual({ name: "Pennaloft MICR (built in)", builtin: true });
    expect(stored.micrMap).toEqual({ t: "A", o: "C" });
  });
});

test("the alignment test prints the sample check and records nothing", async ({ page }) => {
  await openLayout(page);
  await page.evaluate(() => {
    const w = window as unknown as { print: () => void; printed: string[] };
    w.printed = [];
    w.print = () => w.printed.push(document.querySelector<HTMLElement>("#print-root .sheet")!.innerText);
  });
  await page.click("#btnTest");
  await expect.poll(() => page.evaluate(() => (window as unknown as { printed: string[] }).printed.length)).toBe(1);
  const text = await page.evaluate(() => (window as unknown as { printed: string[] }).printed[0]!);
  for (const part of ["1001", "Sample Payee Company LLC", "**1,234.56", "Alignment test", "1234 Example Street", "Anytown, ST 00000"]) {
    expect(text).toContain(part);
  }
  // The print has finished once the print root is empty again; no question follows it.
  await expect(page.locator("#print-root .sheet")).toHaveCount(0);
  await expect(page.locator("#dlg")).not.toHaveAttribute("open", "");
  const stored = await storedDoc(page);
  expect([stored.checks, stored.accounts[0].nextNo]).toEqual([[], 1001]);
});
