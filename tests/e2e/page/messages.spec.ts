// What the Write tab says is about what is on the form now: a value that cannot print is named in
// the preview's warnings as it is typed, Print puts the caret where the fix goes, and a message
// goes when its cause goes.
import { test, expect, openApp, docWith } from "../fixtures";

const BAKERY = { id: "a1", name: "Main Street Bakery", stock: "preprinted", nextNo: 1001 };
const TOO_LARGE = "That amount is too large for one check.";

test("a too-large amount is named in the preview at once; Print refuses it with the caret in the amount; correcting it clears both", async ({ page }) => {
  await openApp(page, { doc: docWith([BAKERY]), accept: true });
  await page.fill("#cPayee", "Acme Supply");
  await page.fill("#cAmount", "1000000000.00");
  await expect(page.locator("#writeWarn")).toContainText(`${TOO_LARGE} It can't be printed.`);

  await page.locator("#cMemo").focus();
  await page.click("#btnPrint");
  await expect(page.locator("#formMsg")).toHaveText(TOO_LARGE);
  await expect(page.locator("#cAmount")).toBeFocused();
  await expect(page.locator("#dlg")).toBeHidden();

  // Typing elsewhere is no correction: the refusal stays.
  await page.fill("#cMemo", "flour");
  await expect(page.locator("#formMsg")).toHaveText(TOO_LARGE);
  await page.fill("#cAmount", "");
  await expect(page.locator("#formMsg")).toHaveText("");
  await expect(page.locator("#writeWarn")).not.toContainText(TOO_LARGE);
});

test("the record's message goes when the next check is begun, and any message goes with another tab", async ({ page }) => {
  await openApp(page, { doc: docWith([BAKERY]), accept: true });
  await page.fill("#cPayee", "Acme Supply");
  await page.fill("#cAmount", "12.50");
  await page.click("#btnPrint");
  await page.getByRole("button", { name: "Yes, record it" }).click();
  await expect(page.locator("#formMsg")).toHaveText("Check 1001 recorded. Next check is 1002.");
  await page.locator("#cPayee").pressSequentially("B");
  await expect(page.locator("#formMsg")).toHaveText("");

  await page.fill("#cAmount", "");
  await page.click("#btnPrint");
  await expect(page.locator("#formMsg")).toHaveText("Enter an amount greater than zero, like 1250.00.");
  await page.locator('.tabs [data-tab="register"]').click();
  await page.locator('.tabs [data-tab="write"]').click();
  await expect(page.locator("#formMsg")).toHaveText("");
});
