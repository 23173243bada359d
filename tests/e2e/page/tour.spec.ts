// The guided tour: its start after the first acceptance of the terms and at later starts, the
// nine steps with their tabs and highlights, Back, Finish, Escape and the stored setting.
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc } from "../fixtures";

// [step line, title, open tab or null, selector of the element highlighted or null]
const STEPS: Array<[string, string, string | null, string | null]> = [
  ["Step 1 of 9", "Welcome to Pennaloft", null, null],
  ["Step 2 of 9", "Add your business and bank", "accounts", "#tab-accounts .panel >> nth=0"],
  ["Step 3 of 9", "Pick your check format", "write", '#tab-write label:has(> select[data-a="layout"])'],
  ["Step 4 of 9", "Tell it what's already on your paper", "write", '#tab-write label:has(> select[data-a="stock"])'],
  ["Step 5 of 9", "Line it up once", "layout", "#btnTest"],
  ["Step 6 of 9", "Make it yours", "design", "#tab-design .panel:has(#btnLogo)"],
  ["Step 7 of 9", "Write and print", "write", "#btnPrint"],
  ["Step 8 of 9", "Keep your records safe", "register", ".reg-tools"],
  ["Step 9 of 9", "You're ready", null, null],
];

async function expectStep(page: Page, i: number): Promise<void> {
  const [line, title, tab, target] = STEPS[i]!;
  await expect(page.locator("#tutStep")).toHaveText(line);
  await expect(page.locator("#tutTitle")).toHaveText(title);
  await expect(page.locator("#tutDots span")).toHaveCount(9);
  await expect(page.locator("#tutDots span.on")).toHaveCount(1);
  expect(await page.locator("#tutDots span").evaluateAll((dots) => dots.findIndex((d) => d.classList.contains("on")))).toBe(i);
  if (tab) await expect(page.locator(`#tab-${tab}`), title).toHaveClass(/\bon\b/);
  if (target) {
    await expect(page.locator(target), title).toHaveClass(/\btut-hl\b/);
    await expect(page.locator(".tut-hl"), title).toHaveCount(1);
  } else {
    await expect(page.locator(".tut-hl"), title).toHaveCount(0);
  }
  await expect(page.locator("#tutBack")).toBeVisible({ visible: i > 0 });
  await expect(page.locator("#tutNext")).toHaveText(i === 0 ? "Start tour" : i === 8 ? "Finish" : "Next");
}

async function acceptTerms(page: Page): Promise<void> {
  await page.locator("#termsCheck").check();
  await page.click("#termsAccept");
}

test.describe("the guided tour", () => {
  test("starts after the first acceptance of the terms and walks all nine steps; Back returns; Finish ends on Write at the top", async ({ page }) => {
    await openApp(page);
    await expect(page.locator("#tutCard")).toBeHidden();
    await acceptTerms(page);
    await expect(page.locator("#tutCard")).toBeVisible();
    await expect(page.locator("#tutCard")).toHaveAttribute("role", "dialog");
    await expect(page.locator("#tutNext")).toBeFocused();
    await expect(page.locator("#tutNoShow")).not.toBeChecked();
    await expectStep(page, 0);

    for (let i = 1; i < 9; i++) {
      await page.click("#tutNext");
      await expectStep(page, i);
      if (i === 3) {
        await page.click("#tutBack");
        await expectStep(page, 2);
        await page.click("#tutNext");
        await expectStep(page, 3);
      }
    }
    await page.click("#tutNext");
    await expect(page.locator("#tutCard")).toBeHidden();
    await expect(page.locator(".tut-hl")).toHaveCount(0);
    await expect(page.locator("#tab-write")).toHaveClass(/\bon\b/);
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBe(0);
  });

  test("the page stays usable under the card: typing in a highlighted step's tab works", async ({ page }) => {
    await openApp(page, { doc: docWith([{ id: "a1", name: "Old name" }], { prefs: { showTutorial: true } }), accept: true });
    await page.click("#tutNext");
    await expectStep(page, 1);
    await page.locator('#tab-accounts [data-a="name"]').fill("Harbor Studio");
    await expect.poll(async () => (await storedDoc(page)).accounts[0].name).toBe("Harbor Studio");
  });

  test("\"Don't show at startup\" is stored and decides the next start; the Tutorial button still starts it, box checked", async ({ page }) => {
    await openApp(page, { doc: docWith(undefined, { prefs: { showTutorial: true } }), accept: true });
    await expect(page.locator("#tutCard")).toBeVisible();
    await page.locator("#tutNoShow").check();
    await expect.poll(async () => (await storedDoc(page)).prefs.showTutorial).toBe(false);

    await page.reload();
    await expect(page.locator("#acctSelect option").first()).toBeAttached();
    await expect(page.locator("#tutCard")).toBeHidden();
    await page.click("#btnTutorial");
    await expect(page.locator("#tutCard")).toBeVisible();
    await expect(page.locator("#tutNoShow")).toBeChecked();
    await expectStep(page, 0);

    await page.locator("#tutNoShow").uncheck();
    await expect.poll(async () => (await storedDoc(page)).prefs.showTutorial).toBe(true);
    await page.reload();
    await expect(page.locator("#tutCard")).toBeVisible();
  });

  test("with the tour switched off, accepting the terms for the first time starts no tour", async ({ page }) => {
    await openApp(page, { doc: docWith(undefined, { prefs: { showTutorial: false, terms: null } }) });
    await acceptTerms(page);
    await expect(page.locator("#termsDlg")).toBeHidden();
    await expect(page.locator("#tutCard")).toBeHidden();
  });

  test("Escape ends the tour at any step and closes an open File menu", async ({ page }) => {
    await openApp(page, { accept: true });
    await page.click("#btnTutorial");
    await page.click("#tutNext");
    await page.click("#tutNext");
    await page.click("#tutNext");
    await page.click("#tutNext");
    await expectStep(page, 4);
    await page.click("#btnFile");
    await expect(page.locator("#filePop")).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(page.locator("#tutCard")).toBeHidden();
    await expect(page.locator("#filePop")).toBeHidden();
    await expect(page.locator(".tut-hl")).toHaveCount(0);
    await expect(page.locator("#tab-write")).toHaveClass(/\bon\b/);
  });

  test("a step whose element is not on the page shows its card without a highlight or an error", async ({ page }) => {
    await openApp(page, { accept: true });
    await page.evaluate(() => document.querySelector(".reg-tools")?.classList.remove("reg-tools"));
    await page.click("#btnTutorial");
    for (let i = 0; i < 7; i++) await page.click("#tutNext");
    await expect(page.locator("#tutTitle")).toHaveText("Keep your records safe");
    await expect(page.locator("#tab-register")).toHaveClass(/\bon\b/);
    await expect(page.locator(".tut-hl")).toHaveCount(0);
    await page.click("#tutNext");
    await expectStep(page, 8);
  });
});
