// Saved payees on the road of one check: autofill, what recording remembers, and when the
// "Save this payee and address" box is read.
import { test, expect, openApp, docWith, storedDoc } from "../fixtures";
import type { Page } from "@playwright/test";

const ACCOUNT = { id: "a1", name: "Main Street Bakery", stock: "preprinted", nextNo: 1001 };
const PAYEES = [
  { name: "Acme Supply", address: "12 Mill Rd\nSpringfield, IL 62701" },
  { name: "Zed Corp", address: "" },
];

async function open(page: Page): Promise<void> {
  await openApp(page, { accept: true, doc: docWith([ACCOUNT], { payees: PAYEES }) });
}

async function printAndSayYes(page: Page): Promise<void> {
  await page.click("#btnPrint");
  await page.getByRole("button", { name: "Yes, record it" }).click();
  await expect(page.locator("#dlg")).toBeHidden();
  // Recorded (and saved) in the dialog's close event, a task after the dialog has gone.
  await expect(page.locator("#formMsg")).toHaveText(/^Check \S+ recorded\. Next check is /);
}

const suggestions = (page: Page) =>
  page.locator("#payeeList option").evaluateAll((options) => options.map((o) => [(o as HTMLOptionElement).value, o.textContent]));

test.describe("saved payees", () => {
  test("autofill on leaving the box, in other letter case, never over a typed address", async ({ page }) => {
    await open(page);
    expect(await suggestions(page)).toEqual([["Acme Supply", ""], ["Zed Corp", ""]]);
    const addr = page.locator("#cAddr");

    await addr.fill("PO Box 9");
    await page.fill("#cPayee", "ACME SUPPLY");
    await page.keyboard.press("Tab");
    await expect(addr).toHaveValue("PO Box 9");

    await addr.fill("   ");
    await page.fill("#cPayee", "  acme supply ");
    await expect(addr).toHaveValue("   ");
    await page.locator("#cPayee").blur();
    await expect(addr).toHaveValue("12 Mill Rd\nSpringfield, IL 62701");
    await expect(page.locator("#tab-write .preview-wrap .sheet")).toContainText("12 Mill Rd");

    // A saved payee without an address leaves the box as it is.
    await addr.fill("");
    await page.fill("#cPayee", "zed corp");
    await page.locator("#cPayee").blur();
    await expect(addr).toHaveValue("");
  });

  test("recording takes the new letter case and keeps the saved address when the box was emptied", async ({ page }) => {
    await open(page);
    await page.fill("#cPayee", "acme supply");
    await page.locator("#cPayee").blur();
    await page.fill("#cAddr", "");
    await page.fill("#cAmount", "10");
    await printAndSayYes(page);
    expect((await storedDoc(page)).payees).toEqual([{ name: "acme supply", address: "12 Mill Rd\nSpringfield, IL 62701" }, PAYEES[1]]);

    // A new payee is added in the locale's order, and the suggestions follow.
    await page.fill("#cPayee", "bob's dairy");
    await page.fill("#cAddr", "  4 Farm Ln  ");
    await page.fill("#cAmount", "10");
    await printAndSayYes(page);
    expect((await storedDoc(page)).payees.map((p: { name: string; address: string }) => [p.name, p.address])).toEqual([
      ["acme supply", "12 Mill Rd\nSpringfield, IL 62701"], ["bob's dairy", "4 Farm Ln"], ["Zed Corp", ""],
    ]);
    expect(await suggestions(page)).toEqual([["acme supply", ""], ["bob's dairy", ""], ["Zed Corp", ""]]);
  });

  test("the save-payee box counts as it was when Print check was pressed", async ({ page }) => {
    await open(page);
    const box = page.locator("#cSavePayee");
    await expect(box).toBeChecked();

    await page.fill("#cPayee", "New Payee One");
    await page.fill("#cAmount", "10");
    await box.uncheck();
    await page.click("#btnPrint");
    await expect(page.locator("#dlg")).toBeVisible();
    await box.evaluate((el) => ((el as HTMLInputElement).checked = true)); // as if ticked while the dialog was up
    await page.getByRole("button", { name: "Yes, record it" }).click();
    // Recorded (and saved) in the dialog's close event, a task after the dialog has gone.
    await expect(page.locator("#formMsg")).toHaveText(/^Check \S+ recorded\. Next check is /);
    expect((await storedDoc(page)).payees).toEqual(PAYEES);

    await page.fill("#cPayee", "New Payee Two");
    await page.fill("#cAmount", "10");
    await page.click("#btnPrint");
    await expect(page.locator("#dlg")).toBeVisible();
    await box.evaluate((el) => ((el as HTMLInputElement).checked = false));
    await page.getByRole("button", { name: "Yes, record it" }).click();
    await expect.poll(async () => (await storedDoc(page)).payees.map((p: { name: string }) => p.name))
      .toEqual(["Acme Supply", "New Payee Two", "Zed Corp"]);
  });
});
