import { test, expect, openApp, docWith, storedDoc } from "../fixtures";

const HEADINGS = [
  "Your responsibility for every check",
  "Confirm with your bank before real use",
  "Authorized use only",
  "Alignment and printing",
  "Your data stays on this computer",
  "Not financial, legal or tax advice",
  "No warranty",
  "Limitation of liability",
  "Trademarks",
];
const DECLINED = "You need to accept the terms to use Pennaloft. You can close this window if you don't agree.";

test.describe("terms acceptance", () => {
  test("first start: the dialog cannot be escaped, Decline explains, Accept stores version and time", async ({ page }) => {
    await openApp(page);
    const dlg = page.locator("#termsDlg");
    const accept = page.locator("#termsAccept");
    await expect(dlg).toBeVisible();
    await expect(page.locator("#termsTitle")).toHaveText("Before you start");
    await expect(dlg.locator(".terms-body h3")).toHaveText(HEADINGS);
    await expect(page.locator("#termsCheck")).not.toBeChecked();
    await expect(accept).toBeDisabled();
    await expect(accept).toHaveText("Accept and continue");
    await expect(page.locator("#termsDecline")).toBeVisible();
    await expect(page.locator("#termsDeclined")).toBeHidden();

    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    await expect(dlg).toBeVisible();

    await page.locator("#termsCheck").check();
    await expect(accept).toBeEnabled();
    await page.locator("#termsDecline").click();
    await expect(page.locator("#termsDeclined")).toHaveText(DECLINED);
    await expect(page.locator("#termsCheck")).not.toBeChecked();
    await expect(accept).toBeDisabled();
    // Escape after a user gesture is refused as well, and leaves the dialog as it was.
    await page.keyboard.press("Escape");
    await expect(dlg).toBeVisible();
    await expect(page.locator("#termsDeclined")).toBeVisible();
    expect((await storedDoc(page))?.prefs?.terms ?? null).toBeNull();

    await page.locator("#termsCheck").check();
    await expect(page.locator("#termsDeclined")).toBeHidden();
    const before = Date.now();
    await accept.click();
    await expect(dlg).toBeHidden();
    const terms = (await storedDoc(page)).prefs.terms;
    expect(terms.v).toBe(1);
    expect(terms.at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(Date.parse(terms.at)).toBeGreaterThanOrEqual(before - 1000);
    expect(Date.parse(terms.at)).toBeLessThanOrEqual(Date.now() + 1000);
  });

  test("after acceptance the footer reopens the terms with Close, and Escape closes them", async ({ page }) => {
    await openApp(page, { accept: true });
    const dlg = page.locator("#termsDlg");
    await expect(dlg).toBeHidden();
    const stored = await storedDoc(page);
    await page.locator("#btnTerms").click();
    await expect(dlg).toBeVisible();
    await expect(page.locator("#termsCheck")).toBeChecked();
    await expect(page.locator("#termsAccept")).toHaveText("Close");
    await expect(page.locator("#termsDecline")).toBeHidden();
    // Unchecking only disables Close; the acceptance stands and Escape still closes.
    await page.locator("#termsCheck").uncheck();
    await expect(page.locator("#termsAccept")).toBeDisabled();
    await page.keyboard.press("Escape");
    await expect(dlg).toBeHidden();
    await page.locator("#btnTerms").click();
    await page.locator("#termsAccept").click();
    await expect(dlg).toBeHidden();
    expect(await storedDoc(page)).toEqual(stored);
  });

  test("a stored acceptance of version 0 counts as none", async ({ page }) => {
    await openApp(page, { doc: docWith(undefined, { prefs: { showTutorial: false, terms: { v: 0, at: "2020-01-01T00:00:00.000Z" } } }) });
    await expect(page.locator("#termsDlg")).toBeVisible();
    await expect(page.locator("#termsAccept")).toHaveText("Accept and continue");
  });
});
