// What reaches storage: unknown keys survive, unreadable data is kept aside before the first
// save replaces it, refused writes are reported once, and every binding attribute writes
// where it says.
import type { Page } from "@playwright/test";
import { LS, docWith, expect, openApp, storedDoc, test, answerDialogs } from "../fixtures";

const nameField = (page: Page) => page.locator('#tab-accounts [data-a="name"]');

test("keys the page does not know survive a load and a save", async ({ page }) => {
  const doc = docWith([{ id: "a1", name: "Shop", laterField: { deep: [1, 2] } }], { laterTop: "kept", micrMap: { t: "T", o: "O" } });
  await openApp(page, { doc, accept: true });
  await page.locator('.tabs [data-tab="accounts"]').click();
  await nameField(page).fill("Shop 2");
  const stored = await storedDoc(page);
  expect(stored.laterTop).toBe("kept");
  expect(stored.micrMap).toEqual({ t: "T", o: "O" });
  expect(stored.accounts[0].laterField).toEqual({ deep: [1, 2] });
  expect(stored.accounts[0].name).toBe("Shop 2");
});

test("unreadable stored data is kept aside, with one message, before the first save", async ({ page }) => {
  const seen = answerDialogs(page);
  await openApp(page, { raw: '{"accounts":[{"id":"a1","name":"Precious"' });
  // Loading changes nothing in storage.
  expect(await page.evaluate((k) => localStorage.getItem(k), LS)).toBe('{"accounts":[{"id":"a1","name":"Precious"');
  // Typed through the dispatcher directly: on a first start the terms dialog covers the page.
  for (const text of ["Fresh", "Fresh start"]) {
    await nameField(page).evaluate((el: HTMLInputElement, value) => {
      el.value = value;
      el.dispatchEvent(new Event("input", { bubbles: true }));
    }, text);
  }
  await expect.poll(() => seen.length).toBe(1);
  expect(seen[0]).toMatch(/^Pennaloft couldn't read the data it had saved.*A copy of the unreadable data was kept/);
  const kept = await page.evaluate((k) => {
    const keys = Object.keys(localStorage).filter((key) => key.startsWith(`${k}.unreadable-`));
    return keys.map((key) => localStorage.getItem(key));
  }, LS);
  expect(kept).toEqual(['{"accounts":[{"id":"a1","name":"Precious"']);
  expect((await storedDoc(page)).accounts[0].name).toBe("Fresh start");
});

test("a refused write is reported once and the edit stays in memory", async ({ page }) => {
  const seen = answerDialogs(page);
  await openApp(page, { accept: true });
  await page.locator('.tabs [data-tab="accounts"]').click();
  await nameField(page).fill("A");
  expect((await storedDoc(page)).accounts[0].name).toBe("A");
  // Fill the origin's real storage quota so that a longer document cannot be written.
  await page.evaluate(() => {
    let size = 1 << 20;
    let i = 0;
    while (size >= 1) {
      try {
        localStorage.setItem(`junk${i++}`, "x".repeat(size));
      } catch {
        size = Math.floor(size / 2);
      }
    }
  });
  // Each edit lengthens the document, so neither fits.
  await nameField(page).fill("A".repeat(30));
  await nameField(page).fill("B".repeat(60));
  await expect.poll(() => seen).toEqual(["Pennaloft couldn't save. Use File > Export backup to keep a copy."]);
  await expect(page.locator("#acctSelect option")).toHaveText(["B".repeat(60)]);
  expect((await storedDoc(page)).accounts[0].name).toBe("A");
  // Room again: the next save writes everything kept in memory.
  await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("junk")).forEach((k) => localStorage.removeItem(k)));
  await nameField(page).fill("ABCD");
  expect((await storedDoc(page)).accounts[0].name).toBe("ABCD");
});

test.describe("binding attributes", () => {
  // Controls of every binding kind, put on the Accounts tab; each row types one value.
  const controls = `
    <input id="t-sec" data-sec="1">
    <input id="t-cust" data-cust="W">
    <input id="t-fx" data-fx="payee" data-axis="y">
    <input id="t-lbl" data-lbl="memo">
    <input id="t-logo" data-logo="h">
    <input id="t-slot" data-a="slot">
    <select id="t-layout" data-a="layout"><option>top</option><option>three</option><option>wallet</option><option>custom</option></select>
    <div data-tid="t1"><input id="t-text" data-t="text"><input id="t-size" data-t="size">
      <select id="t-anchor" data-t="anchor"><option>check</option><option>page</option></select>
      <input id="t-x" data-t="x"><input id="t-y" data-t="y"><input id="t-bold" type="checkbox" data-t="bold"></div>
    <div data-tid="gone"><input id="t-gone" data-t="text"></div>`;

  async function openWithControls(page: Page, account: object) {
    await openApp(page, { doc: docWith([{ id: "a1", name: "Shop", ...account }]), accept: true });
    await page.locator('.tabs [data-tab="accounts"]').click();
    await page.evaluate((html) => {
      const box = document.createElement("div");
      box.id = "testControls";
      box.innerHTML = html;
      document.querySelector("#tab-accounts")!.append(box);
    }, controls);
  }

  test("each kind writes its own place, numbers coerced", async ({ page }) => {
    const line = { id: "t1", text: "x", size: 9, anchor: "check", x: 1, y: 0.5, bold: false };
    await openWithControls(page, { layout: "middle", texts: [line], tops: { top: [9, 9, 9] } });
    const rows: Array<[string, string, (doc: any) => unknown, unknown]> = [
      ["#t-sec", "3.75", (d) => [d.accounts[0].tops.top, d.accounts[0].tops.middle.length, d.accounts[0].tops.middle[1]], [[9, 9, 9], 3, 3.75]],
      ["#t-cust", "5", (d) => d.accounts[0].custom.W, 5],
      ["#t-cust", "", (d) => d.accounts[0].custom.W, 0],
      ["#t-cust", "abc", (d) => d.accounts[0].custom.W, 0],
      ["#t-fx", "1.5", (d) => d.accounts[0].fieldsBy.biz.payee.y, 1.5],
      ["#t-lbl", "FOR", (d) => d.accounts[0].labels.memo, "FOR"],
      ["#t-lbl", "", (d) => d.accounts[0].labels.memo, ""],
      ["#t-logo", "0.8", (d) => d.accounts[0].logoPos, { x: 0.45, y: 0.25, h: 0.8 }],
      ["#t-text", " spaced ", (d) => d.accounts[0].texts[0].text, " spaced "],
      ["#t-size", "12", (d) => d.accounts[0].texts[0].size, 12],
      ["#t-size", "", (d) => d.accounts[0].texts[0].size, 0],
    ];
    for (const [selector, typed, read, expected] of rows) {
      await page.locator(selector).fill(typed);
      expect(read(await storedDoc(page)), `${selector} ← ${JSON.stringify(typed)}`).toEqual(expected);
    }
    await page.locator("#t-bold").check();
    expect((await storedDoc(page)).accounts[0].texts[0].bold).toBe(true);
    // The MICR letters are the Layout tab's own controls, shown on blank stock.
    await page.locator('.tabs [data-tab="layout"]').click();
    await page.locator('#tab-layout select[data-a="stock"]').selectOption("blank");
    const letters: Array<[string, string, unknown]> = [
      ["#micrT", "X", { t: "X", o: "C" }],
      ["#micrT", "", { t: "A", o: "C" }],
      ["#micrO", "Q", { t: "A", o: "Q" }],
    ];
    for (const [selector, typed, expected] of letters) {
      await page.locator(selector).fill(typed);
      expect((await storedDoc(page)).micrMap, `${selector} ← ${JSON.stringify(typed)}`).toEqual(expected);
    }
    await page.locator('.tabs [data-tab="accounts"]').click();
    // A line that no longer exists takes nothing.
    const before = JSON.stringify(await storedDoc(page));
    await page.locator("#t-gone").fill("lost");
    expect(JSON.stringify(await storedDoc(page))).toBe(before);
  });

  test("a format change resets a slot the new format does not have", async ({ page }) => {
    await openWithControls(page, { layout: "three", slot: 2 });
    await page.locator("#t-layout").selectOption("wallet");
    expect((await storedDoc(page)).accounts[0]).toMatchObject({ layout: "wallet", slot: 2 });
    await page.locator("#t-layout").selectOption("custom");
    expect((await storedDoc(page)).accounts[0]).toMatchObject({ layout: "custom", slot: 0 });
  });

  test("re-anchoring a text line keeps it in place on paper", async ({ page }) => {
    // A personal wallet check in the middle position has its corner at 2.5 in, 2.833 in.
    const line = { id: "t1", text: "x", anchor: "check", x: 1, y: 0.5 };
    await openApp(page, { doc: docWith([{ id: "a1", name: "Shop", layout: "wallet", slot: 1, texts: [line] }]), accept: true });
    await page.locator('.tabs [data-tab="design"]').click();
    const box = page.locator('#textList [data-tid="t1"]');
    await box.locator('[data-t="anchor"]').selectOption("page");
    // The line's own box shows the numbers it now has, and keeps the choice just made.
    await expect(box.locator('[data-t="x"]')).toHaveValue("3.5");
    await expect(box.locator('[data-t="y"]')).toHaveValue("3.33");
    await expect(box.locator('[data-t="anchor"]')).toHaveValue("page");
    expect((await storedDoc(page)).accounts[0].texts[0]).toMatchObject({ anchor: "page", x: 3.5, y: 3.33 });
    await box.locator('[data-t="anchor"]').selectOption("check");
    await expect(box.locator('[data-t="x"]')).toHaveValue("1");
    expect((await storedDoc(page)).accounts[0].texts[0]).toMatchObject({ anchor: "check", x: 1, y: 0.5 });
  });
});
