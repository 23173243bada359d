// "Measure a photo of the test sheet" on the page, with the host's command stood in for by a
// message handler the test answers: the progress line while the host measures, the proposal,
// Accept writing the shift and the stock photo, Remove, and a refusal shown as it came.
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc } from "../fixtures";

const PNG_1PX = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

async function open(page: Page): Promise<void> {
  const acct = { id: "a1", name: "Harbor Studio", stock: "preprinted", routing: "011000015", acct: "123456789", nextNo: 1001, offX: 0.05, offY: 0 };
  await openApp(page, { doc: docWith([acct]), accept: true });
  // A host that answers measure_photo when the test says so; the page keeps its own storage.
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    w.webkit = { messageHandlers: { pennaloft: { postMessage: (message: { cmd: string }) => new Promise((resolve, reject) => {
      w.asked = message.cmd;
      w.answer = resolve;
      w.refuse = (text: string) => reject(new Error(text));
    }) } } };
  });
  await page.click('[data-tab="layout"]');
}

test("the host's measurement is proposed after a progress line; Accept stores the shift and the stock photo", async ({ page }) => {
  await open(page);
  await page.click("#btnPhoto");
  await expect.poll(() => page.evaluate(() => (window as unknown as { asked?: string }).asked)).toBe("measure_photo");
  await expect(page.locator("#photoMsg")).toHaveText("Measuring the photo…");
  await page.evaluate((stock) => (window as unknown as { answer: (v: unknown) => void }).answer({
    frame: "paper", offsetX: 0.17, offsetY: -0.02, scaleX: 1, scaleY: 1, rotation: 0, scaleBar: 4, residual: 0.002, stock,
  }), PNG_1PX);
  await expect(page.locator("#photoMsg")).toHaveText(
    "The test printed 0.17 in too far right and 0.02 in too high on the paper. The 4-inch scale bar measures 4.000 in. " +
      "Accept sets the shift to 0.12 in left and 0.02 in down.");
  await page.click("#btnPhotoAccept");
  await expect(page.locator("#btnPhotoAccept")).toBeHidden();
  await expect(page.locator('[data-a="offX"]')).toHaveValue("-0.12");
  await expect(page.locator('[data-a="offY"]')).toHaveValue("0.02");
  await expect.poll(async () => {
    const a = (await storedDoc(page)).accounts[0];
    return [a.offX, a.offY, a.stockPhoto, a.stockPhotoX, a.stockPhotoY];
  }).toEqual([-0.12, 0.02, PNG_1PX, -0.12, 0.02]);

  await page.click('[data-tab="write"]');
  await expect(page.locator("#tab-write .sheet .stockphoto img")).toHaveCount(1);
  await expect(page.locator("#tab-write .sheet .gh")).toHaveCount(0);
  await page.click('[data-tab="layout"]');
  await page.click("#btnPhotoRemove");
  await expect(page.locator("#photoStock")).toBeHidden();
  await expect.poll(async () => (await storedDoc(page)).accounts[0].stockPhoto).toBeNull();
  await page.click('[data-tab="write"]');
  await expect(page.locator("#tab-write .sheet .stockphoto")).toHaveCount(0);
  expect(await page.locator("#tab-write .sheet .gh").count()).toBeGreaterThan(0);
});

test("a refusal is shown as the host wrote it and proposes nothing", async ({ page }) => {
  await open(page);
  await page.click("#btnPhoto");
  await expect.poll(() => page.evaluate(() => (window as unknown as { asked?: string }).asked)).toBe("measure_photo");
  const refusal = "Pennaloft found no alignment test in that picture. Print the alignment test, lay the page flat on a dark table and photograph it from straight above, with the whole page in the picture.";
  await page.evaluate((text) => (window as unknown as { refuse: (t: string) => void }).refuse(text), refusal);
  await expect(page.locator("#photoMsg")).toHaveText(refusal);
  await expect(page.locator("#photoMsg")).toHaveClass(/err/);
  await expect(page.locator("#btnPhotoAccept")).toBeHidden();
  expect((await storedDoc(page)).accounts[0].offX).toBe(0.05);
});
