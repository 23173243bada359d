// The preview as a handle on the check: items dragged by measured pixels land at the inches the
// zoom says, with one save at the release; a double-click opens the control that edits an item.
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc, LS } from "../fixtures";

const PNG_1PX = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

function account(extra: object = {}): object {
  return {
    id: "a1", name: "Harbor Studio", bankName: "First Harbor Bank", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1001,
    logo: PNG_1PX, printLogo: true, signature: PNG_1PX, printSig: true,
    texts: [{ id: "t1", text: "Void after 90 days", anchor: "check", x: 0.6, y: 2.3, size: 10, align: "left" }],
    ...extra,
  };
}

/** Opens the page with every write of the stored document counted in `window.saves`. */
async function open(page: Page, extra: object = {}): Promise<void> {
  await page.addInitScript((key) => {
    const w = window as unknown as { saves: number };
    w.saves = 0;
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k: string, v: string) {
      if (k === key) w.saves++;
      return setItem.call(this, k, v);
    };
  }, LS);
  await openApp(page, { doc: docWith([account(extra)]), accept: true });
}

const saves = (page: Page) => page.evaluate(() => (window as unknown as { saves: number }).saves);

/** Screen pixels per sheet inch in a preview, from its measured width and the zoom's rule. */
async function pixelsPerInch(page: Page, tab: string, zoom: "check" | "page", checkWidth: number): Promise<number> {
  const width = await page.locator(`#tab-${tab} .preview-wrap`).evaluate((el) => el.clientWidth);
  return zoom === "page" ? (96 * width) / 816 : width / (checkWidth + 0.24);
}

async function center(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const box = (await page.locator(selector).first().boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const r2 = (n: number) => Math.round(n * 100) / 100;

/** The numbers two inputs show, as the user reads them. */
async function shown(page: Page, x: string, y: string): Promise<{ x: number; y: number }> {
  return { x: Number(await page.locator(x).inputValue()), y: Number(await page.locator(y).inputValue()) };
}
const PAYEE_INPUTS = ['[data-fx="payee"][data-axis="x"]', '[data-fx="payee"][data-axis="y"]'] as const;

test.describe("dragging on the preview", () => {
  for (const zoom of ["check", "page"] as const) {
    test(`the payee dragged at zoom "${zoom}" lands at the measured inches and saves once, at the release`, async ({ page }) => {
      await open(page);
      await page.fill("#cPayee", "Jane Roe");
      await page.click(`#tab-write [data-zoom="${zoom}"]`);
      const item = '#tab-write .sheet [data-drag="field:payee"]';
      const k = await pixelsPerInch(page, "write", zoom, 8.5);
      const before = await shown(page, ...PAYEE_INPUTS);
      const start = await center(page, item);
      const savedBefore = await saves(page);

      const [dx, dy] = [137, 23];
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(start.x + dx / 2, start.y + dy / 2, { steps: 5 });
      await page.mouse.move(start.x + dx, start.y + dy, { steps: 5 });
      // The item follows the pointer before anything is saved.
      await expect.poll(async () => (await center(page, item)).x).toBeCloseTo(start.x + dx, -1);
      expect(await saves(page)).toBe(savedBefore);
      await page.mouse.up();

      const expected = { x: r2(before.x + dx / k), y: r2(before.y + dy / k) };
      await expect.poll(() => saves(page)).toBe(savedBefore + 1);
      expect((await storedDoc(page)).accounts[0].fieldsBy.biz.payee).toEqual(expected);
      // The field table shows the new place without a reload.
      await expect(page.locator('[data-fx="payee"][data-axis="x"]')).toHaveValue(String(expected.x));
      await expect(page.locator('[data-fx="payee"][data-axis="y"]')).toHaveValue(String(expected.y));
      const end = await center(page, item);
      expect(Math.abs(end.x - (start.x + dx))).toBeLessThan(k * 0.01 + 1);
      expect(Math.abs(end.y - (start.y + dy))).toBeLessThan(k * 0.01 + 1);
    });
  }

  test("many pointer moves within one frame rebuild each preview once, and only the release saves", async ({ page }) => {
    await open(page);
    await page.fill("#cPayee", "Jane Roe");
    const savedBefore = await saves(page);
    const result = await page.evaluate(async () => {
      const wraps = [...document.querySelectorAll(".preview-wrap")];
      const item = document.querySelector<HTMLElement>('#tab-write .sheet [data-drag="field:payee"]')!;
      const r = item.getBoundingClientRect();
      const at = (type: string, dx: number) =>
        new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, isPrimary: true, button: 0, clientX: r.left + 5 + dx, clientY: r.top + 5 });
      const frame = () => new Promise((ok) => requestAnimationFrame(() => ok(null)));
      await frame();
      // A redraw changes only the moved item: count the payee items made anew.
      let rebuilt = 0;
      const count = (records: MutationRecord[]) => {
        for (const r of records) for (const n of r.addedNodes) if (n instanceof HTMLElement && n.dataset.drag === "field:payee") rebuilt++;
      };
      const observer = new MutationObserver(count);
      for (const wrap of wraps) observer.observe(wrap, { childList: true, subtree: true });
      item.dispatchEvent(at("pointerdown", 0));
      for (let i = 1; i <= 25; i++) wraps[0]!.dispatchEvent(at("pointermove", i * 4));
      await frame();
      await frame();
      count(observer.takeRecords());
      observer.disconnect();
      const w = window as unknown as { saves: number };
      const savesWhileMoving = w.saves;
      wraps[0]!.dispatchEvent(at("pointerup", 100));
      return { rebuilt, containers: wraps.length, savesWhileMoving };
    });
    expect(result.rebuilt).toBe(result.containers);
    expect(result.savesWhileMoving).toBe(savedBefore);
    await expect.poll(() => saves(page)).toBe(savedBefore + 1);
  });

  test("a wallet check at zoom check moves an item exactly as far as the pointer travels", async ({ page }) => {
    await open(page, { layout: "wallet", slot: 1 });
    await page.fill("#cPayee", "Jane Roe");
    const item = '#tab-write .sheet [data-drag="field:payee"]';
    const k = await pixelsPerInch(page, "write", "check", 6);
    const before = await shown(page, ...PAYEE_INPUTS);
    const start = await center(page, item);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x - 2 * k, start.y + k / 2, { steps: 8 });
    await page.mouse.up();
    await expect.poll(async () => (await storedDoc(page)).accounts[0].fieldsBy.wallet.payee).toEqual({ x: r2(before.x - 2), y: r2(before.y + 0.5) });
  });

  test("the logo and an extra text line dragged on the Design tab show their new numbers in its inputs", async ({ page }) => {
    await open(page);
    await page.click('[data-tab="design"]');
    await page.click('#tab-design [data-zoom="page"]');
    const k = await pixelsPerInch(page, "design", "page", 8.5);
    const cases = [
      { item: '[data-drag="logo:logo"]', stored: (a: any) => a.logoPos, inputs: ['[data-logo="x"]', '[data-logo="y"]'] },
      { item: '[data-drag="text:t1"]', stored: (a: any) => a.texts[0], inputs: ['[data-tid="t1"] [data-t="x"]', '[data-tid="t1"] [data-t="y"]'] },
    ];
    for (const c of cases) {
      const before = await shown(page, c.inputs[0]!, c.inputs[1]!);
      const start = await center(page, `#tab-design .sheet ${c.item}`);
      const savedBefore = await saves(page);
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(start.x + k, start.y + k / 4, { steps: 6 });
      await page.mouse.up();
      await expect.poll(() => saves(page), c.item).toBe(savedBefore + 1);
      const after = c.stored((await storedDoc(page)).accounts[0]);
      expect([after.x, after.y], c.item).toEqual([r2(before.x + 1), r2(before.y + 0.25)]);
      await expect(page.locator(c.inputs[0]!), c.item).toHaveValue(String(after.x));
      await expect(page.locator(c.inputs[1]!), c.item).toHaveValue(String(after.y));
    }
  });

  test("a custom format's corner and a page-anchored line's anchor stay as they are", async ({ page }) => {
    await open(page, {
      layout: "custom", custom: { W: 7, H: 3, x: 0.75, y: 1.5 },
      texts: [{ id: "p1", text: "Page note", anchor: "page", x: 1, y: 0.5, size: 10, align: "left" }],
    });
    await page.click('#tab-write [data-zoom="page"]');
    const k = await pixelsPerInch(page, "write", "page", 7);
    for (const ref of ["field:micr", "text:p1"]) {
      const start = await center(page, `#tab-write .sheet [data-drag="${ref}"]`);
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(start.x + k / 2, start.y - k / 4, { steps: 4 });
      await page.mouse.up();
    }
    await expect.poll(async () => (await storedDoc(page)).accounts[0].texts[0]).toMatchObject({ anchor: "page", x: 1.5, y: 0.25 });
    const a = (await storedDoc(page)).accounts[0];
    expect(a.custom).toEqual({ W: 7, H: 3, x: 0.75, y: 1.5 });
    expect(a.fieldsBy.custom.micr).toEqual({ x: r2(7 - 5.6875 + 0.5), y: r2(3 - 0.37 - 0.25) });
  });

  test("a press without movement, or on an empty part of the sheet, moves and saves nothing", async ({ page }) => {
    await open(page);
    await page.fill("#cPayee", "Jane Roe");
    const savedBefore = await saves(page);
    const before = JSON.stringify(await storedDoc(page));

    const payee = await center(page, '#tab-write .sheet [data-drag="field:payee"]');
    await page.mouse.click(payee.x, payee.y);

    // The paper between the payee line and the words line carries no item.
    const box = (await page.locator("#tab-write .sheet .stockbg").boundingBox())!;
    const empty = { x: box.x + box.width * 0.3, y: box.y + box.height * 0.88 };
    expect(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.className, empty)).toBe("stockbg");
    await page.mouse.move(empty.x, empty.y);
    await page.mouse.down();
    await page.mouse.move(empty.x + 80, empty.y - 30, { steps: 4 });
    await page.mouse.up();

    expect(await saves(page)).toBe(savedBefore);
    expect(JSON.stringify(await storedDoc(page))).toBe(before);
  });
});

test.describe("touch", () => {
  test.use({ hasTouch: true });

  test("a finger dragging the payee moves it instead of panning the page, with one save", async ({ page }) => {
    await open(page);
    await page.fill("#cPayee", "Jane Roe");
    const k = await pixelsPerInch(page, "write", "check", 8.5);
    const before = await shown(page, ...PAYEE_INPUTS);
    const start = await center(page, '#tab-write .sheet [data-drag="field:payee"]');
    const savedBefore = await saves(page);
    const scrolled = await page.evaluate(() => window.scrollY);
    const cdp = await page.context().newCDPSession(page);
    const touch = (type: "touchStart" | "touchMove" | "touchEnd", x: number, y: number) =>
      cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }] });
    await touch("touchStart", start.x, start.y);
    for (let i = 1; i <= 6; i++) await touch("touchMove", start.x + (k * i) / 6, start.y + (k * i) / 12);
    await touch("touchEnd", 0, 0);
    await expect.poll(() => saves(page)).toBe(savedBefore + 1);
    await expect(page.locator(PAYEE_INPUTS[0])).toHaveValue(String(r2(before.x + 1)));
    await expect(page.locator(PAYEE_INPUTS[1])).toHaveValue(String(r2(before.y + 0.5)));
    expect(await page.evaluate(() => window.scrollY)).toBe(scrolled);
  });
});

test.describe("double-clicking the preview", () => {
  // [what is double-clicked, tab that opens, the control that gets the focus, its text selected]
  const cases: Array<[string, string, string, boolean]> = [
    ['[data-drag="field:micr"]', "accounts", '#tab-accounts [data-a="routing"]', true],
    ['[data-drag="logo:logo"]', "design", "#btnLogo", false],
    ['[data-drag="text:t1"]', "design", '#textList [data-tid="t1"] [data-t="text"]', true],
    ['[data-edit="lbl:date"]', "design", '[data-lbl="date"]', true],
    ['[data-edit="lbl:memo"]', "design", '[data-lbl="memo"]', true],
    ['[data-drag="field:amountNum"]', "write", "#cAmount", true],
    ['[data-drag="field:signature"]', "layout", "#btnSig", false],
    ['[data-drag="field:bank"]', "accounts", '#tab-accounts [data-a="bankName"]', true],
  ];
  for (const [item, tab, control, selected] of cases) {
    test(`${item} opens ${tab} at ${control}`, async ({ page }) => {
      await open(page);
      await page.fill("#cPayee", "Jane Roe");
      await page.fill("#cAmount", "1250");
      await page.locator(`#tab-write .sheet ${item}`).last().dblclick();
      await expect(page.locator(`#tab-${tab}`)).toHaveClass(/\bon\b/);
      await expect(page.locator(control)).toBeFocused();
      const selection = await page.locator(control).evaluate((el) =>
        el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement ? [el.selectionStart, el.selectionEnd, el.value.length] : null);
      if (selected) {
        expect(selection![2]).toBeGreaterThan(0);
        expect(selection).toEqual([0, selection![2], selection![2]]);
      }
      await expect(page.locator(control)).toBeInViewport();
    });
  }
});

test("a preview changed item by item over many edits shows exactly what a preview drawn afresh shows", async ({ page }) => {
  await open(page);
  // Both previews draw the same sheet; the Design one is emptied before each edit, so it is
  // drawn afresh while the Write one is only ever changed in place.
  const edits: Array<[string, string | number | boolean]> = [
    ["#cPayee", "Jane Roe"],
    ["#cAmount", "1234.56"],
    ["#cPayee", "Jane Roe & Sons <b>x</b>"],
    ['#tab-write [data-a="layout"]', 2],
    ['[data-a="printLogo"]', false],
    ["#cMemo", "Invoice 7"],
    ['[data-a="fontPt"]', "14"],
    ['[data-a="printLogo"]', true],
    ['[data-a="valueBold"]', true],
    ['#tab-write [data-a="layout"]', 0],
    ["#cPayee", ""],
    ['#tab-write [data-a="stock"]', 1],
    ["#cAmount", "7"],
  ];
  for (const [selector, value] of edits) {
    const [changed, fresh] = await page.evaluate(([sel, v]) => {
      const [write, design] = ["write", "design"].map((t) => document.querySelector<HTMLElement>(`#tab-${t} .preview-wrap`)!);
      design!.replaceChildren();
      const el = document.querySelector<HTMLInputElement & HTMLSelectElement>(sel as string)!;
      if (typeof v === "boolean") el.checked = v;
      else if (typeof v === "number") el.selectedIndex = v;
      else el.value = v as string;
      el.dispatchEvent(new Event("input", { bubbles: true }));
      return [write!.querySelector(".sheet")!.innerHTML, design!.querySelector(".sheet")!.innerHTML];
    }, [selector, value] as const);
    expect(changed, `after ${selector} = ${String(value)}`).toBe(fresh);
  }
});

test("typing into the check moves no image of either preview: an image taken out and put back is loaded again from its data URL", async ({ page }) => {
  await open(page);
  await page.evaluate(() => {
    const w = window as unknown as { imagesMoved: string[] };
    w.imagesMoved = [];
    const holdsImage = (n: Node) => n instanceof Element && (n.matches("img, image") || !!n.querySelector("img, image"));
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of [...r.removedNodes, ...r.addedNodes]) if (holdsImage(n)) w.imagesMoved.push((n as Element).tagName);
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  // Words that change one item, words that change two (the amount and its words), a memo that
  // appears and goes, and a payee long enough to be shrunk to fit.
  await page.locator("#cPayee").pressSequentially("Northwind Traders of the Harbor District");
  await page.locator("#cAmount").pressSequentially("1234.5");
  await page.locator("#cMemo").pressSequentially("Inv 7");
  await page.locator("#cMemo").fill("");
  expect(await page.evaluate(() => (window as unknown as { imagesMoved: string[] }).imagesMoved)).toEqual([]);
  // The images are there to be moved: both previews show the logo and the signature.
  await expect(page.locator("#tab-write .preview-wrap .sheet image")).toHaveCount(2);
});

test("a screen reader is given the previewed check as one sentence, on both previews, following the form and the account", async ({ page }) => {
  await open(page);
  const spoken = (tab: string) => page.locator(`#tab-${tab} .preview-wrap`).getByRole("img");
  await page.fill("#cPayee", "Globex Corp");
  await page.fill("#cAmount", "1250");
  await page.fill("#cDate", "2026-03-07");
  await expect(spoken("write")).toHaveAccessibleName("Check 1001 to Globex Corp for $1,250.00, dated 03/07/2026");
  // The sheet's own pieces are hidden from the tree: the image is the one thing read.
  await expect(page.locator("#tab-write .preview-wrap .sheet")).toHaveAttribute("aria-hidden", "true");

  // An empty number box previews the account's next number: a change of it, committed on the
  // Accounts tab, reaches the sentence as it reaches the sheet.
  await page.fill("#cNo", "");
  await page.locator('.tabs [data-tab="accounts"]').click();
  await page.fill('#tab-accounts [data-a="nextNo"]', "2040");
  // Before any tab shows a preview again, which would redraw it anyway.
  await expect(page.locator("#tab-write .preview-alt")).toHaveAttribute("aria-label", "Check 2040 to Globex Corp for $1,250.00, dated 03/07/2026");
  await page.locator('.tabs [data-tab="design"]').click();
  await expect(spoken("design")).toHaveAccessibleName("Check 2040 to Globex Corp for $1,250.00, dated 03/07/2026");
  await page.locator('.tabs [data-tab="write"]').click();
  await expect(spoken("write")).toHaveAccessibleName("Check 2040 to Globex Corp for $1,250.00, dated 03/07/2026");
});
