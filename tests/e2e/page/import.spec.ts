// Import payments in Chromium, under the real content policy: a spreadsheet's rows checked in the
// dialog, nothing in the run until the user says so, then the valid rows in the run together.
import { readFileSync } from "node:fs";
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc } from "../fixtures";

const ACCOUNT = {
  id: "a1", name: "Harbor Studio", stock: "blank", layout: "three", slot: 0, routing: "011000015", acct: "123456789", nextNo: 1001,
};

// Twelve payments as a spreadsheet program on Windows saves them: a title line, then the
// header; rows 7 and 11 are wrong.
const ROWS = [
  ["Northwind Paper", "1,250.00", "3/2/2026", "Paper", "INV-1"],
  ["Blue Harbor Ice", "$84.10", "3/2/2026", "Ice", "INV-2"],
  ["Cedar Print Shop", "310", "3/3/2026", "Flyers", "INV-3"],
  ["Dockside Fuel", "-45.00", "3/3/2026", "Credit", "CR-9"],
  ["Eastgate Sails", "2,000.5", "3/4/2026", "Sails", "INV-4"],
  ["Fairwind Rope", "19.99", "3/4/2026", "Rope", "INV-5"],
  ["Gull Point Café", "75.00", "3/5/2026", "Coffee", "INV-6"],
  ["Harbor Water Co.", "42.42", "3/32/2026", "Water", "INV-7"],
  ["Island Freight", "600.00", "3/5/2026", "Freight", "INV-8"],
  ["Jetty Tools", "12.00", "3/6/2026", "Tools", "INV-9"],
  ['Kelp & Co, "East"', "88.80", "3/6/2026", "Snacks", "INV-10"],
  ["Lighthouse Print", "5.00", "3/6/2026", "Stamps", "INV-11"],
];

function csv(): Buffer {
  const quote = (cell: string) => (/[",\n]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell);
  const lines = ["Bills to pay,,,,", "Vendor,Amount,Bill date,Memo,Invoice", ...ROWS.map((r) => r.map(quote).join(","))];
  // Windows-1252: the é of Café is one byte.
  return Buffer.from(lines.join("\r\n") + "\r\n", "latin1");
}

async function choose(page: Page, name: string, buffer: Buffer, mimeType = "text/csv"): Promise<void> {
  await page.setInputFiles("#impFile", { name, mimeType, buffer });
  await expect(page.locator("#impDlg")).toBeVisible();
}

test("a file of 12 payments with 2 wrong rows: both reasons shown, nothing added until confirmed, then the 10 in the run", async ({ page }) => {
  await openApp(page, { doc: docWith([ACCOUNT]), accept: true });
  await page.click("#btnFile");
  await expect(page.locator("#menuImportPayments")).toBeVisible();
  await page.keyboard.press("Escape");

  await choose(page, "bills.csv", csv());
  await expect(page.locator("#impSource")).toHaveText("bills.csv: Comma-separated text, double quotes, Windows-1252, 14 rows.");
  // The header under the title line is found, and the columns from their headers.
  await expect(page.locator("#impHeader")).toHaveValue("1");
  const column = (field: string) => page.locator(`#impMap select[data-field="${field}"]`);
  await expect(column("payee")).toHaveValue("0");
  await expect(column("amount")).toHaveValue("1");
  await expect(column("date")).toHaveValue("2");
  await expect(column("memo")).toHaveValue("3");
  await expect(column("items")).toHaveValue("4");
  await expect(column("no")).toHaveValue("-1");

  await expect(page.locator("#impRefused li")).toHaveText([
    'Row 6: The amount "-45.00" is negative. A check can only be for more than zero.',
    'Row 10: "3/32/2026" is no day of the calendar.',
  ]);
  await expect(page.locator("#impSummary")).toHaveText(
    "10 checks are ready to add to the run, numbered 1001 to 1010. 2 rows can't be added and are left out:",
  );
  await expect(page.locator("#btnImpAdd")).toHaveText("Add the 10 valid rows to the run");
  // Nothing is in the run, on screen or stored, while the user looks.
  await expect(page.locator("#runPanel")).toBeHidden();
  expect((await storedDoc(page)).run ?? []).toEqual([]);

  // The user leaves the memo out; the choice is kept for the next file with these headers.
  await column("memo").selectOption("-1");
  await page.click("#btnImpAdd");
  await expect(page.locator("#impDlg")).toBeHidden();
  await expect(page.locator("#formMsg")).toHaveText("10 checks from bills.csv added to the run. 2 rows were left out. Next check is 1011.");
  await expect(page.locator("#runTable tbody tr")).toHaveCount(10);
  await expect(page.locator("#cNo")).toHaveValue("1011");

  const doc = await storedDoc(page);
  expect(doc.run.map((r: { no: string; payee: string; amountCents: number; date: string; memo: string; itemsText: string }) =>
    [r.no, r.payee, r.amountCents, r.date, r.memo, r.itemsText])).toEqual([
    ["1001", "Northwind Paper", 125000, "2026-03-02", "", "INV-1"],
    ["1002", "Blue Harbor Ice", 8410, "2026-03-02", "", "INV-2"],
    ["1003", "Cedar Print Shop", 31000, "2026-03-03", "", "INV-3"],
    ["1004", "Eastgate Sails", 200050, "2026-03-04", "", "INV-4"],
    ["1005", "Fairwind Rope", 1999, "2026-03-04", "", "INV-5"],
    ["1006", "Gull Point Café", 7500, "2026-03-05", "", "INV-6"],
    ["1007", "Island Freight", 60000, "2026-03-05", "", "INV-8"],
    ["1008", "Jetty Tools", 1200, "2026-03-06", "", "INV-9"],
    ["1009", 'Kelp & Co, "East"', 8880, "2026-03-06", "", "INV-10"],
    ["1010", "Lighthouse Print", 500, "2026-03-06", "", "INV-11"],
  ]);
  expect(doc.payees.map((p: { name: string }) => p.name)).toContain("Gull Point Café");

  // The same file again: the memo stays unmapped, and every row is now a duplicate of the run.
  await choose(page, "bills.csv", csv());
  await expect(column("memo")).toHaveValue("-1");
  await expect(page.locator("#impDupes li")).toHaveCount(10);
  await expect(page.locator("#impDupes li").first()).toHaveText(
    "Row 3 may be a duplicate. It looks like check 1001 in the run: Northwind Paper for $1,250.00 on 03/02/2026.",
  );
  await page.click("#btnImpCancel");
  await expect(page.locator("#formMsg")).toHaveText("Nothing was imported.");
  expect((await storedDoc(page)).run).toHaveLength(10);
});

test("an .xlsx workbook of 4,000 rows is read in the page, under its policy, without a worker", async ({ page }) => {
  await openApp(page, { doc: docWith([ACCOUNT]), accept: true });
  await choose(page, "large.xlsx", readFileSync(new URL("../../fixtures/import/large.xlsx", import.meta.url)),
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  await expect(page.locator("#impSource")).toHaveText('large.xlsx: Excel workbook, sheet "Payments", 4001 rows.');
  await expect(page.locator("#impSummary")).toHaveText("4000 checks are ready to add to the run, numbered 1001 to 5000.");
  await expect(page.locator("#impMap select[data-field=addr3]")).toHaveValue("5");
  await expect(page.locator("#impRows tbody tr").nth(1)).toContainText("Vendor 0001");
  await page.click("#btnImpCancel");
});

test("a file that can't be read says why on the form, and opens no dialog", async ({ page }) => {
  await openApp(page, { doc: docWith([ACCOUNT]), accept: true });
  await page.setInputFiles("#impFile", { name: "old.xls", mimeType: "application/vnd.ms-excel", buffer: Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]) });
  await expect(page.locator("#formMsg")).toHaveText(
    "That is a workbook in the older Excel format (.xls). Save it as .xlsx or as CSV in the spreadsheet program, then import that file.",
  );
  await expect(page.locator("#impDlg")).toBeHidden();
});

test("a payee too long for the pay-to line is refused at the import, not when the run prints", async ({ page }) => {
  await openApp(page, { doc: docWith([ACCOUNT]), accept: true });
  const long = "Northwind Paper and Packaging Supply Company of the Greater Harbor Area, Incorporated, Accounts Receivable Department";
  await choose(page, "long.csv", Buffer.from(`Payee,Amount\nAcme,5.00\n"${long}",6.00\nBeta,7.00\n`));
  await expect(page.locator("#impRefused li")).toHaveText([
    "Row 3: The payee's name is too long for the pay-to line, even in smaller type. Shorten it, or move the field under Layout & alignment.",
  ]);
  await expect(page.locator("#impSummary")).toHaveText("2 checks are ready to add to the run, numbered 1001 to 1002. 1 row can't be added and is left out:");
});
