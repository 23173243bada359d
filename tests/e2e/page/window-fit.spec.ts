// The page in the window's own sizes, its smallest (900 × 640) and the one it opens at
// (1180 × 820): no text cut off or running out of its box on any tab, the previews beside their
// forms, and the Write tab's buttons staying put while the form's texts grow and messages come.
import type { Page } from "@playwright/test";
import { docWith, expect, openApp, test } from "../fixtures";
import { overflowsInPage, type Overflow } from "../text-fit";

const SIZES = [
  { width: 900, height: 640 },
  { width: 1180, height: 820 },
];

const DOC = docWith(
  [
    {
      id: "a1", name: "Harbor Street Design Studio LLC", stock: "blank", routing: "011000015", acct: "123456789",
      nextNo: 1004, layout: "middle", bank: "First Harbor Savings Bank",
    },
    { id: "a2", name: "The Okonkwo-Castellanos Family Household Account", stock: "preprinted", layout: "wallet" },
  ],
  {
    checks: [{
      id: "c1", acctId: "a1", no: "1001", date: "2026-03-02", payee: "Globex Corporation International", amountCents: 125000,
      memo: "Invoice 2291", address: "", itemsText: "", status: "printed", printedAt: "2026-03-02T10:00:00.000Z",
    }],
  },
);

function overflows(page: Page): Promise<Overflow[]> {
  return page.evaluate(overflowsInPage);
}

async function showTab(page: Page, tab: string): Promise<void> {
  await page.locator(`.tabs [data-tab="${tab}"]`).click();
  await expect(page.locator(`#tab-${tab}`)).toBeVisible();
}

for (const size of SIZES) {
  test(`at ${size.width} × ${size.height} no text is cut off or runs out of its box, on any tab or in the File menu`, async ({ page }) => {
    await page.setViewportSize(size);
    await openApp(page, { doc: DOC, accept: true });
    await page.evaluate(() => document.fonts.ready);
    // One extra text line, so that the Design tab shows its row of selects too.
    await showTab(page, "design");
    await page.getByRole("button", { name: "Add text line" }).click();
    for (const tab of ["write", "register", "accounts", "design", "layout", "settings"]) {
      await showTab(page, tab);
      expect.soft(await overflows(page), tab).toEqual([]);
    }
    await page.locator("#btnFile").click();
    expect.soft(await overflows(page), "File menu").toEqual([]);
    await page.keyboard.press("Escape");
    // The dialog with the most selects, its format editor open.
    await showTab(page, "register");
    await page.locator("#btnPosPay").click();
    await page.locator("#btnPpEdit").click();
    await expect(page.locator("#ppEditor")).toBeVisible();
    expect.soft(await overflows(page), "Positive Pay dialog").toEqual([]);
    await page.keyboard.press("Escape");
    await expect(page.locator("#ppDlg")).toBeHidden();
    // The account picker shows the other account's name whole too.
    await page.keyboard.press("Escape");
    await page.locator("#acctSelect").selectOption("a2");
    expect.soft(await overflows(page), "second account").toEqual([]);
  });
}

test("at the smallest window the previews stay beside their forms, whole and in view", async ({ page }) => {
  await page.setViewportSize({ width: 900, height: 640 });
  await openApp(page, { doc: DOC, accept: true });
  for (const [tab, form] of [["write", ".write-form"], ["design", ".design-col"]] as const) {
    await showTab(page, tab);
    const formBox = (await page.locator(`#tab-${tab} ${form}`).boundingBox())!;
    const preview = (await page.locator(`#tab-${tab} .preview-wrap`).boundingBox())!;
    expect(preview.x, tab).toBeGreaterThanOrEqual(formBox.x + formBox.width);
    expect(preview.x + preview.width, tab).toBeLessThanOrEqual(900);
    expect(preview.y, tab).toBeLessThan(formBox.y + 80);
    expect(preview.y + preview.height, tab).toBeLessThanOrEqual(640);
    // Big enough to read the check by: more than a third of the window's width.
    expect(preview.width, tab).toBeGreaterThan(300);
  }
  // Scrolled down to the Write tab's buttons, the preview is still in view beside them.
  await showTab(page, "write");
  await page.locator("#btnPrint").scrollIntoViewIfNeeded();
  await expect(page.locator("#tab-write .preview-wrap")).toBeInViewport({ ratio: 1 });
});

for (const size of SIZES) {
  test(`at ${size.width} × ${size.height} the Write tab's buttons stay where they are while the form's texts grow and messages come`, async ({ page }) => {
    await page.setViewportSize(size);
    await openApp(page, { doc: DOC, accept: true });
    // In page coordinates: a message may scroll the page to show itself, which is no jump.
    const buttons = () => page.locator("#tab-write .actions button").evaluateAll((all) => all.map((b) => {
      const r = b.getBoundingClientRect();
      return { id: b.id, x: Math.round(r.x + scrollX), y: Math.round(r.y + scrollY), w: Math.round(r.width), h: Math.round(r.height) };
    }));
    const start = await buttons();
    const payee = "Northwind Traders Cooperative Association of the Pacific Northwest";
    await page.locator("#cPayee").pressSequentially(payee);
    expect(await buttons(), "a long payee").toEqual(start);
    // The longest amount in words a check carries, then amounts no check can carry.
    for (const amount of ["777777777.77", "1000000000", "7777777777777777777777"]) {
      await page.locator("#cAmount").fill("");
      await page.locator("#cAmount").pressSequentially(amount);
      await expect(page.locator("#cWords")).not.toHaveText("");
      expect(await buttons(), amount).toEqual(start);
    }
    await expect(page.locator("#cWords")).toHaveText("That amount is too large for one check.");
    // A refusal, another, and the line empty again.
    await page.locator("#btnPrint").click();
    await expect(page.locator("#formMsg")).toHaveText("That amount is too large for one check.");
    expect(await buttons(), "a refusal").toEqual(start);
    await page.locator("#cAmount").fill("1250");
    await page.locator("#cDate").fill("");
    await page.locator("#btnPrint").click();
    await expect(page.locator("#formMsg")).toHaveText("Pick a date.");
    expect(await buttons(), "another refusal").toEqual(start);
    await page.locator("#cDate").fill("2026-03-09");
    await expect(page.locator("#formMsg")).toHaveText("");
    expect(await buttons(), "the message gone").toEqual(start);
  });
}
