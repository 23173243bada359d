// The Design tab through its controls: the logo and its reduction, the check wording, the extra
// text lines, the font choices and the user's font files, each change stored and drawn on the
// preview at once, and user text shown as text wherever it lands.
import { readFileSync } from "node:fs";
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc, answerDialogs, answerQuestion } from "../fixtures";

const DESIGN_SHEET = "#tab-design .preview-wrap .sheet";
const HOSTILE = `<img src=x onerror="document.title='hit'">"'&amp;`;

function account(extra: object = {}): object {
  return { id: "a1", name: "Harbor Studio", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1001, ...extra };
}

async function openDesign(page: Page, extra: object = {}, doc: object = {}): Promise<void> {
  await openApp(page, { doc: docWith([account(extra)], doc), accept: true });
  await page.click('[data-tab="design"]');
  await expect(page.locator(DESIGN_SHEET)).toBeAttached();
}

/** An image of w × h pixels in the given type, drawn by the browser: a real file, not a stand-in. */
async function imageFile(page: Page, w: number, h: number, type: string): Promise<Buffer> {
  const b64 = await page.evaluate(([w, h, type]) => {
    const canvas = document.createElement("canvas");
    canvas.width = w as number;
    canvas.height = h as number;
    const g = canvas.getContext("2d")!;
    g.fillStyle = "#0b3d2e";
    g.fillRect(0, 0, w as number, h as number);
    g.fillStyle = "#f0c040";
    g.fillRect((w as number) / 4, (h as number) / 4, (w as number) / 2, (h as number) / 2);
    return canvas.toDataURL(type as string).split(",")[1]!;
  }, [w, h, type] as const);
  return Buffer.from(b64, "base64");
}

/** The pixel size and type of a stored image, decoded by the browser. */
async function imageSize(page: Page, dataUrl: string): Promise<[number, number, string]> {
  return page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    return [img.naturalWidth, img.naturalHeight, src.slice(0, src.indexOf(";"))] as [number, number, string];
  }, dataUrl);
}

/** An item's box on the Design preview in inches from the sheet's corner, the sheet at true size. */
async function placeOnSheet(page: Page, selector: string): Promise<{ x: number; y: number; w: number }> {
  return page.evaluate(([sheetSel, sel]) => {
    const sheet = document.querySelector<HTMLElement>(sheetSel!)!;
    sheet.style.transform = "none";
    const o = sheet.getBoundingClientRect();
    const r = sheet.querySelector<HTMLElement>(sel!)!.getBoundingClientRect();
    return { x: (r.left - o.left) / 96, y: (r.top - o.top) / 96, w: r.width / 96 };
  }, [DESIGN_SHEET, selector] as const);
}

/** Whether the page holds a loaded face of the family: `fonts.check` also says yes for a family it has never heard of. */
function faceLoaded(page: Page, family: string): Promise<boolean> {
  return page.evaluate((name) => [...document.fonts].some((f) => f.family.replace(/"/g, "") === name && f.status === "loaded"), family);
}

const fontData = (file: string) => readFileSync(new URL(`../../../dist/fonts/${file}`, import.meta.url));

test.describe("logo", () => {
  test("images larger than 1200 × 500 are reduced with their aspect kept; smaller ones only become PNG", async ({ page }) => {
    await openDesign(page);
    const file = page.locator("#logoFile");
    // [width, height, type, stored width, stored height]
    const cases: Array<[number, number, string, number, number]> = [
      [2400, 1000, "image/png", 1200, 500],
      [3000, 500, "image/png", 1200, 200],
      [600, 1500, "image/webp", 200, 500],
      [800, 400, "image/jpeg", 800, 400],
    ];
    for (const [w, h, type, outW, outH] of cases) {
      const name = `logo.${type.split("/")[1]}`;
      await file.setInputFiles({ name, mimeType: type, buffer: await imageFile(page, w, h, type) });
      await expect(page.locator("#logoThumb")).toBeVisible();
      expect(await imageSize(page, (await storedDoc(page)).accounts[0].logo), `${w} × ${h}`).toEqual([outW, outH, "data:image/png"]);
      await page.click("#btnLogoClear");
      await expect(page.locator("#logoThumb")).toBeHidden();
    }
  });

  test("an upload shows and prints the logo and moves the business name clear of it; remove keeps the checkbox", async ({ page }) => {
    await openDesign(page, { printLogo: false });
    await page.locator("#logoFile").setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: await imageFile(page, 300, 100, "image/png") });
    await expect(page.locator("#logoThumb")).toBeVisible();
    await expect(page.getByLabel("Print logo on checks")).toBeChecked();
    let stored = (await storedDoc(page)).accounts[0];
    expect([stored.printLogo, stored.fieldsBy.biz.company.x]).toEqual([true, 1.65]);
    await expect(page.locator(`${DESIGN_SHEET} [data-drag="logo:logo"] img`)).toHaveAttribute("src", stored.logo);
    await expect(page.locator('#tab-write .sheet [data-drag="logo:logo"] img')).toHaveCount(1);

    // Placed by typing; the height is the printed height in inches.
    await page.getByLabel("Across (in)").first().fill("0.6");
    await page.getByLabel("Height (in)").fill("0.5");
    const logo = await placeOnSheet(page, '[data-drag="logo:logo"] img');
    expect(logo.x).toBeCloseTo(0.6, 2);
    expect((await storedDoc(page)).accounts[0].logoPos).toEqual({ x: 0.6, y: 0.25, h: 0.5 });

    await page.getByLabel("Print logo on checks").uncheck();
    await expect(page.locator(`${DESIGN_SHEET} [data-drag="logo:logo"]`)).toHaveCount(0);
    await page.click("#btnLogoClear");
    await expect(page.locator("#logoThumb")).toBeHidden();
    stored = (await storedDoc(page)).accounts[0];
    expect([stored.logo, stored.printLogo]).toEqual([null, false]);
  });

  test("an SVG is kept exactly as uploaded", async ({ page }) => {
    await openDesign(page);
    // Only a viewBox, as drawing programs often write it: no size of its own.
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20"><rect width="40" height="20" fill="#0b3d2e"/></svg>';
    await page.locator("#logoFile").setInputFiles({ name: "mark.svg", mimeType: "image/svg+xml", buffer: Buffer.from(svg) });
    await expect(page.locator("#logoThumb")).toBeVisible();
    const logo: string = (await storedDoc(page)).accounts[0].logo;
    expect(logo).toMatch(/^data:image\/svg\+xml;base64,/);
    expect(Buffer.from(logo.split(",")[1]!, "base64").toString()).toBe(svg);
  });

  test("a file that is no image, a cut-short PNG or a broken SVG is refused and leaves the account as it was", async ({ page }) => {
    await openDesign(page, { logo: null });
    const alerts = answerDialogs(page);
    const before = JSON.stringify(await storedDoc(page));
    const real = await imageFile(page, 300, 100, "image/png");
    const files = [
      { name: "logo.png", mimeType: "image/png", buffer: Buffer.from("this is not a picture") },
      { name: "cut.png", mimeType: "image/png", buffer: real.subarray(0, 40) },
      { name: "broken.svg", mimeType: "image/svg+xml", buffer: Buffer.from("<svg xmlns='http://www.w3.org/2000/svg'><rect") },
    ];
    for (const [i, f] of files.entries()) {
      await page.locator("#logoFile").setInputFiles(f);
      await expect.poll(() => alerts.length).toBe(i + 1);
    }
    expect(alerts).toEqual(Array(3).fill("That image couldn't be opened. Try a PNG or JPG."));
    expect(JSON.stringify(await storedDoc(page))).toBe(before);
    await expect(page.locator("#logoThumb")).toBeHidden();
  });
});

test.describe("check wording", () => {
  test("labels are printed as typed, two payee lines, an emptied label leaves its rule, Reset wording restores them", async ({ page }) => {
    await openDesign(page);
    const label = (key: string) => page.locator(`${DESIGN_SHEET} [data-edit="lbl:${key}"]`);
    const rules = page.locator(`${DESIGN_SHEET} .ln`);
    const ruleCount = await rules.count();

    await page.getByLabel("Date label").fill("FECHA");
    await page.getByLabel("Payee label").fill("PAY\nTO");
    await page.getByLabel("Memo label").fill("");
    await page.getByLabel("Signature line label").fill("TWO SIGNATURES");
    await expect(label("date")).toHaveText("FECHA");
    expect(await label("payTo").innerHTML()).toBe("PAY<br>TO");
    await expect(label("memo")).toHaveCount(0);
    await expect(label("sig").last()).toHaveText("TWO SIGNATURES");
    // The memo line stays for the writer's hand.
    await expect(rules).toHaveCount(ruleCount);
    expect((await storedDoc(page)).accounts[0].labels).toMatchObject({ date: "FECHA", payTo: "PAY\nTO", memo: "", sig: "TWO SIGNATURES" });

    await page.click("#btnLblReset");
    await expect(page.getByLabel("Memo label")).toHaveValue("MEMO");
    await expect(page.getByLabel("Payee label")).toHaveValue("PAY TO THE\nORDER OF");
    await expect(label("memo")).toHaveText("MEMO");
    expect((await storedDoc(page)).accounts[0].labels).toMatchObject({
      date: "DATE", payTo: "PAY TO THE\nORDER OF", dollars: "DOLLARS", memo: "MEMO", sig: "AUTHORIZED SIGNATURE",
    });
  });
});

test.describe("extra text", () => {
  test("lines are added stepping down, focused with their text selected, and removed without asking", async ({ page }) => {
    await openDesign(page, { labelFont: "Lora" });
    await expect(page.locator("#textList .empty-s")).toHaveText("No extra text yet. Add a line to put your own wording on the check.");
    for (let i = 0; i < 6; i++) await page.click("#btnAddText");
    const boxes = page.locator("#textList .tl");
    await expect(boxes).toHaveCount(6);
    const last = boxes.last().getByLabel("Text");
    await expect(last).toBeFocused();
    expect(await last.evaluate((t: HTMLTextAreaElement) => t.value.slice(t.selectionStart, t.selectionEnd))).toBe("Your text here");
    await expect(page.locator(`${DESIGN_SHEET} .xt`)).toHaveCount(6);
    const texts = (await storedDoc(page)).accounts[0].texts;
    expect(texts.map((t: any) => [t.x, t.y, t.font, t.size])).toEqual(
      [0.95, 1.15, 1.35, 1.55, 1.75, 0.95].map((y) => [2.6, y, "Lora", 9]));
    await expect(boxes.nth(1).locator('[data-t="font"]')).toHaveValue("Lora");

    const alerts = answerDialogs(page);
    await boxes.nth(1).getByRole("button", { name: "Remove" }).click();
    await expect(boxes).toHaveCount(5);
    const ids = (await storedDoc(page)).accounts[0].texts.map((t: any) => t.id);
    expect(ids).toEqual([texts[0].id, ...texts.slice(2).map((t: any) => t.id)]);
    await expect(page.locator(`${DESIGN_SHEET} .xt`)).toHaveCount(5);
    // A click elsewhere in the list removes nothing.
    await boxes.first().locator(".tl-foot").click({ position: { x: 2, y: 2 } });
    await expect(boxes).toHaveCount(5);
    expect(alerts).toEqual([]);
  });

  test("every control of a line writes its property and draws it on the preview", async ({ page }) => {
    await openDesign(page);
    await page.click("#btnAddText");
    const box = page.locator("#textList .tl").first();
    await box.getByLabel("Text").fill("Void after 90 days");
    await box.getByLabel("Font").selectOption("Georgia");
    await box.getByLabel("Size (pt)").fill("12.5");
    await box.getByLabel("Color").fill("#aa0000");
    await box.getByLabel("Across (in)").fill("7.9");
    await box.getByLabel("Down (in)").fill("0.3");
    await box.getByLabel("Bold").check();
    await box.getByLabel("Italic").check();
    await box.getByLabel("Alignment").selectOption("right");
    const line = (await storedDoc(page)).accounts[0].texts[0];
    expect(line).toMatchObject({
      text: "Void after 90 days", font: "Georgia", size: 12.5, color: "#aa0000", x: 7.9, y: 0.3,
      bold: true, italic: true, align: "right", anchor: "check",
    });
    const item = page.locator(`${DESIGN_SHEET} .xt`);
    await expect(item).toHaveText("Void after 90 days");
    const style = await item.evaluate((el) => {
      const s = getComputedStyle(el);
      return [s.fontFamily, (parseFloat(s.fontSize) * 72) / 96, s.fontWeight, s.fontStyle, s.color];
    });
    expect(style).toEqual(["Georgia, serif", expect.closeTo(12.5, 3), "700", "italic", "rgb(170, 0, 0)"]);
    // Ends at its position: the right edge is at 7.9 in.
    const place = await placeOnSheet(page, ".xt");
    expect(place.x + place.w).toBeCloseTo(7.9, 2);

    // The box holds no state of its own: rebuilt from the stored account, it shows the same values.
    await page.reload();
    await page.click('[data-tab="design"]');
    const shown = await box.evaluate((el) => [...el.querySelectorAll<HTMLInputElement>("[data-t]")]
      .map((c) => `${c.dataset.t}=${c.type === "checkbox" ? c.checked : c.value}`));
    expect(shown).toEqual([
      "text=Void after 90 days", "font=Georgia", "size=12.5", "color=#aa0000", "anchor=check",
      "x=7.9", "y=0.3", "bold=true", "italic=true", "align=right",
    ]);
  });

  test("switching Measured from keeps the line where it is on paper", async ({ page }) => {
    // A wallet check in the middle position: the check's corner is far from the page's.
    await openDesign(page, {
      layout: "wallet", slot: 1,
      texts: [{ id: "t1", text: "Void after 90 days", font: "Arial", size: 9, color: "#000000", bold: false, italic: false, align: "left", anchor: "check", x: 4.1, y: 0.2 }],
    });
    const box = page.locator('#textList .tl[data-tid="t1"]');
    const before = await placeOnSheet(page, ".xt");
    await box.getByLabel("Measured from").selectOption("page");
    await expect(box.getByLabel("Across (in)")).toHaveValue("6.6");
    await expect(box.getByLabel("Down (in)")).toHaveValue("3.03");
    for (const anchor of ["page", "check"]) {
      if (anchor === "check") await box.getByLabel("Measured from").selectOption("check");
      const after = await placeOnSheet(page, ".xt");
      expect(Math.abs(after.x - before.x), anchor).toBeLessThan(0.006);
      expect(Math.abs(after.y - before.y), anchor).toBeLessThan(0.006);
    }
    await expect(box.getByLabel("Down (in)")).toHaveValue("0.2");
    expect((await storedDoc(page)).accounts[0].texts[0]).toMatchObject({ anchor: "check", x: 4.1, y: 0.2 });
  });
});

test.describe("user text is text", () => {
  test("markup typed into every text control, or stored in a line, shows literally and runs nothing", async ({ page }) => {
    const id = `t"><b>x</b>`;
    await openDesign(page, {
      texts: [{ id, text: HOSTILE, font: `"><script>`, size: `"><i>` as never, color: `"><u>`, bold: false, italic: false, align: `"><s>`, anchor: "check", x: 1, y: 1 }],
    });
    await expect(page.locator("#textList .tl")).toHaveCount(1);
    await expect(page.locator("#textList b, #textList i, #textList u, #textList s, #textList script")).toHaveCount(0);
    const box = page.locator("#textList .tl").first();
    await expect(box).toHaveAttribute("data-tid", id);
    await expect(box.getByLabel("Text")).toHaveValue(HOSTILE);
    await expect(page.locator(`${DESIGN_SHEET} .xt`)).toHaveText(HOSTILE);

    // The box's id survives its trip through the markup: the edit reaches the stored line.
    await box.getByLabel("Text").fill(`${HOSTILE}!`);
    expect((await storedDoc(page)).accounts[0].texts[0]).toMatchObject({ id, text: `${HOSTILE}!` });

    for (const name of ["Date label", "Amount label", "Payee label", "Memo label", "Signature line label"]) {
      await page.getByLabel(name).fill(HOSTILE.slice(0, 30));
    }
    const labels = page.locator(`${DESIGN_SHEET} [data-edit^="lbl:"]`);
    await expect(labels.first()).toHaveText(HOSTILE.slice(0, 30));
    await expect(page.locator(`${DESIGN_SHEET} img:not([src^="data:"])`)).toHaveCount(0);
    expect(await page.title()).toBe("Pennaloft");
  });

  test("a font file's name shows literally in the list and in every font select", async ({ page }) => {
    await openDesign(page);
    await page.click("#btnAddText");
    const name = `<img src=x onerror="document.title='hit'">`;
    await page.locator("#fontFile").setInputFiles({ name: `${name}.woff2`, mimeType: "font/woff2", buffer: fontData("lora-latin-400-normal.woff2") });
    await expect(page.locator("#fontList .fontrow span")).toHaveText(name);
    await expect(page.locator("#fontList img")).toHaveCount(0);
    for (const select of ['select[data-a="valueFont"]', 'select[data-a="labelFont"]', '#textList [data-t="font"]']) {
      await expect(page.locator(`${select} option`).last(), select).toHaveText(`${name} (your font)`);
    }
  });
});

test.describe("font files", () => {
  const glyphWidth = (page: Page) => placeOnSheet(page, '[data-drag="field:payee"]').then((b) => b.w);

  test("a font file is offered everywhere, draws the preview in its face, and removing it falls back", async ({ page }) => {
    await openDesign(page);
    await page.click('[data-tab="write"]');
    await page.fill("#cPayee", "iiiiiiiiiiiiiiii");
    await page.click('[data-tab="design"]');
    await page.click("#btnAddText");
    const mono = await glyphWidth(page);

    await page.locator("#fontFile").setInputFiles({ name: "MyFont.Bold.woff2", mimeType: "font/woff2", buffer: fontData("lora-latin-400-normal.woff2") });
    await expect(page.locator("#fontList .fontrow span")).toHaveText("MyFont.Bold");
    const entry = (await storedDoc(page)).fonts[0];
    expect(entry).toMatchObject({ name: "MyFont.Bold" });
    expect(entry.data).toMatch(/^data:/);
    const choice = `custom:${entry.id}`;
    // Shown in its own face.
    expect(await page.locator("#fontList .fontrow span").evaluate((el) => getComputedStyle(el).fontFamily)).toMatch(new RegExp(`^"?SVF_${entry.id}"?, sans-serif$`));
    for (const select of ['select[data-a="valueFont"]', 'select[data-a="labelFont"]', '#textList [data-t="font"]']) {
      const option = page.locator(`${select} option[value="${choice}"]`);
      await expect(option, select).toHaveText("MyFont.Bold (your font)");
    }
    // The values keep their font until the user picks the new one.
    await expect(page.locator('select[data-a="valueFont"]')).toHaveValue("Courier Prime");

    await page.locator('select[data-a="valueFont"]').selectOption(choice);
    expect((await storedDoc(page)).accounts[0].valueFont).toBe(choice);
    await expect.poll(() => glyphWidth(page)).toBeLessThan(mono * 0.6);
    expect(await faceLoaded(page, `SVF_${entry.id}`)).toBe(true);

    await page.locator("#fontList").getByRole("button", { name: "Remove" }).click();
    const refused = await answerQuestion(page, false);
    expect((await storedDoc(page)).fonts).toHaveLength(1);
    await page.locator("#fontList").getByRole("button", { name: "Remove" }).click();
    const taken = await answerQuestion(page, true);
    await expect(page.locator("#fontList .fontrow")).toHaveCount(0);
    for (const asked of [refused, taken]) {
      expect(asked.text).toBe("Remove MyFont.Bold? Anything using it will switch to a standard font.");
      expect(asked).toMatchObject({ confirm: "Remove Font", destructive: true });
    }
    const stored = await storedDoc(page);
    expect([stored.fonts, stored.accounts[0].valueFont]).toEqual([[], choice]);
    // The select shows no choice, and the values print in the standard fallback again.
    expect(await page.locator('select[data-a="valueFont"]').evaluate((s: HTMLSelectElement) => s.selectedIndex)).toBe(-1);
    await expect(page.locator(`select[data-a="valueFont"] option[value="${choice}"]`)).toHaveCount(0);
    await expect.poll(() => glyphWidth(page)).toBeCloseTo(mono, 3);
  });

  test("exactly 1,500,000 bytes pass the size check, one more is refused; a file that is no font stores nothing", async ({ page }) => {
    await openDesign(page);
    const alerts = answerDialogs(page);
    const before = JSON.stringify(await storedDoc(page));
    const file = page.locator("#fontFile");

    await file.setInputFiles({ name: "big.ttf", mimeType: "font/ttf", buffer: Buffer.alloc(1_500_001) });
    await expect.poll(() => alerts).toEqual(["That font file is over 1.5 MB, which is too big to save in the browser. Try a .woff2 version."]);
    await file.setInputFiles({ name: "notes.ttf", mimeType: "font/ttf", buffer: Buffer.from("not a font at all") });
    await expect.poll(() => alerts.length).toBe(2);
    // At the limit the size passes, and what decides is whether it loads as a font.
    await file.setInputFiles({ name: "limit.ttf", mimeType: "font/ttf", buffer: Buffer.alloc(1_500_000, 7) });
    await expect.poll(() => alerts.length).toBe(3);
    expect(alerts.slice(1)).toEqual(Array(2).fill("That file couldn't be read as a font. Try a .ttf, .otf or .woff2 file."));
    expect(JSON.stringify(await storedDoc(page))).toBe(before);
    await expect(page.locator("#fontList .fontrow")).toHaveCount(0);
  });

  test("font files stored in the document are registered at start-up and used by the preview", async ({ page }) => {
    const data = `data:font/woff2;base64,${fontData("lora-latin-400-normal.woff2").toString("base64")}`;
    const fonts = [{ id: "f1", name: "Brand", data }, { id: "f2", name: "Broken", data: "data:font/ttf;base64,AAAA" }];
    await openDesign(page, { valueFont: "custom:f1" }, { fonts });
    await expect(page.locator("#fontList .fontrow span")).toHaveText(["Brand", "Broken"]);
    await expect(page.locator('select[data-a="valueFont"]')).toHaveValue("custom:f1");
    await expect.poll(() => faceLoaded(page, "SVF_f1")).toBe(true);
    expect(await faceLoaded(page, "SVF_f2")).toBe(false);
    expect(await page.locator(DESIGN_SHEET).evaluate((el) => el.style.fontFamily)).toMatch(/^"?SVF_f1"?, Arial, sans-serif$/);
  });

  test("the font files of an imported backup are registered and listed at once", async ({ page }) => {
    await openDesign(page);
    const data = `data:font/woff2;base64,${fontData("lora-latin-400-normal.woff2").toString("base64")}`;
    const backup = docWith([account({ id: "b1", valueFont: "custom:f9" })], { fonts: [{ id: "f9", name: "Imported", data }] });
    const alerts = answerDialogs(page);
    await page.locator("#restoreFile").setInputFiles({ name: "backup.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(backup)) });
    await page.locator("#askDlg").getByRole("button", { name: "Replace Everything" }).click();
    await expect.poll(() => alerts).toEqual(["Backup restored."]);
    await expect(page.locator("#fontList .fontrow span")).toHaveText("Imported");
    await expect(page.locator('select[data-a="valueFont"]')).toHaveValue("custom:f9");
    await expect.poll(() => faceLoaded(page, "SVF_f9")).toBe(true);
  });
});
