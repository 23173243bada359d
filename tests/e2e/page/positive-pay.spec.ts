// The Register's Positive Pay dialog: the file as the bank gets it, the sent marks, the editor.
import { test, expect, openApp, docWith, storedDoc, answerDialogs, answerQuestion } from "../fixtures";
import type { Page } from "@playwright/test";
import { readFileSync } from "node:fs";

function rec(id: string, no: string, payee: string, amountCents: number, extra: object = {}) {
  return {
    id, acctId: "a1", no, date: "2026-03-02", payee, amountCents, memo: "", address: "", itemsText: "",
    status: "printed", printedAt: "2026-03-02T10:00:00.000Z", ...extra,
  };
}

const READY_NAMES = [
  "Generic CSV", "Generic fixed width", "Payee Positive Pay CSV", "Fixed width with header and trailer", "Fixed width, issues and voids counted",
];
const BAKERY = { id: "a1", name: "Main Street Bakery", acct: "12345678", routing: "123456780" };
const CHECKS = [
  rec("r1", "1001", "Acme Supply", 1),
  rec("r2", "1002", 'Café "Le Coin", LLC', 99999999999, { date: "2026-03-03", status: "void" }),
  { ...rec("r3", "1003", "Elsewhere", 500), acctId: "a2" },
];

async function openDialog(page: Page, doc = docWith([BAKERY, { id: "a2", name: "Other", acct: "9" }], { checks: CHECKS })) {
  await openApp(page, { accept: true, doc });
  await page.locator('.tabs [data-tab="register"]').click();
  await page.getByRole("button", { name: "Positive Pay file" }).click();
  await expect(page.locator("#ppDlg")).toBeVisible();
}

async function exportFile(page: Page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#btnPpExport")]);
  return { name: download.suggestedFilename(), text: readFileSync((await download.path())!).toString("latin1") };
}

/** Clicks Export where a refusal is expected: the message shows and no download starts. */
async function exportRefused(page: Page, message: string) {
  let downloads = 0;
  const count = () => downloads++;
  page.on("download", count);
  await page.click("#btnPpExport");
  await expect(page.locator("#ppMsg")).toHaveText(message);
  await expect(page.locator("#ppMsg")).toHaveClass("msg err");
  page.off("download", count);
  expect(downloads).toBe(0);
}

async function exportFileAfterUnmarking(page: Page) {
  await page.getByLabel("Dated from").check();
  await page.fill("#ppFrom", "2026-03-01");
  await page.fill("#ppTo", "2026-03-31");
  const before = (await storedDoc(page)).checks;
  await exportFile(page);
  await page.getByRole("button", { name: "I didn't keep the file: take the sent marks back" }).click();
  await expect(page.locator("#ppMsg")).toHaveText(
    "The sent marks are taken back: these checks go in the next file of checks not yet sent.",
  );
  expect((await storedDoc(page)).checks).toEqual(before);
}

const todayInPage = (page: Page) =>
  page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  });

test("exports the unsent checks through the dialog, marks them, then sends again only by date", async ({ page }) => {
  await openDialog(page);
  await expect(page.locator("#ppTemplate option")).toHaveText(READY_NAMES);
  await page.selectOption("#ppTemplate", { label: "Payee Positive Pay CSV" });

  const { name, text } = await exportFile(page);
  expect(name).toBe(`Main_Street_Bakery_positive-pay_${await todayInPage(page)}.csv`);
  expect(text).toBe(
    '"12345678","1001","0.01","03/02/2026","Acme Supply","I"\r\n' +
      '"12345678","1002","999999999.99","03/03/2026","Cafe ""Le Coin"", LLC","I"\r\n' +
      '"12345678","1002","999999999.99","03/03/2026","Cafe ""Le Coin"", LLC","V"\r\n',
  );
  await expect(page.locator("#ppMsg")).toHaveText(
    `2 checks went into ${name} and are marked as sent. To make the file again, choose the checks by their dates.`,
  );

  const stored = await storedDoc(page);
  expect(stored.accounts[0].ppTemplateId).toBe("payee");
  expect(stored.checks.map((r: { ppSentAs?: string }) => r.ppSentAs)).toEqual(["printed", "void", undefined]);
  expect(stored.checks[0].ppSent).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

  await exportRefused(page, "Every check of this account has been sent to the bank already; there is nothing new to send.");
  await expect(page.locator("#btnPpUnmark")).toBeHidden();

  // A file the user did not keep: the marks go back and the same checks are unsent again.
  await exportFileAfterUnmarking(page);

  await page.getByLabel("Dated from").check();
  await page.fill("#ppFrom", "2026-03-03");
  await page.fill("#ppTo", "2026-03-31");
  const again = await exportFile(page);
  expect(again.text.split("\r\n").filter(Boolean).map((l) => l.slice(-3))).toEqual(['"I"', '"V"']);
  await page.fill("#ppTo", "2026-03-01");
  await exportRefused(page, "Choose a first and a last date, the first no later than the last.");

  // The choice of format is the account's: it is there when the dialog opens again.
  await page.click("#btnPpClose");
  await expect(page.locator("#ppDlg")).toBeHidden();
  await page.reload();
  await page.locator('.tabs [data-tab="register"]').click();
  await page.getByRole("button", { name: "Positive Pay file" }).click();
  await expect(page.locator("#ppTemplate option:checked")).toHaveText("Payee Positive Pay CSV");
});

test("the format editor: a fixed-width file, a too-narrow column refused, changes kept", async ({ page }) => {
  await openDialog(page);
  await page.selectOption("#ppTemplate", { label: "Generic fixed width" });
  await page.click("#btnPpEdit");
  await expect(page.locator("#ppEditor")).toBeVisible();
  const amountRow = page.locator("#ppCols tr").filter({ has: page.locator('select[data-col="field"] option:checked', { hasText: "Amount" }) });
  await amountRow.locator('input[data-col="width"]').fill("10");
  await expect(page.locator("#ppSample")).toHaveText(
    "Check 1002 doesn't fit the format: its amount needs 11 characters but the column is 10 wide.",
  );
  await exportRefused(page, "Check 1002 doesn't fit the format: its amount needs 11 characters but the column is 10 wide.");

  await amountRow.locator('input[data-col="width"]').fill("12");
  await page.selectOption('[data-pp="lineEnd"]', "LF");
  // A record type constant first: added at the end, moved up to the start.
  await page.selectOption("#ppAddField", "constant");
  await page.click("#btnPpAddCol");
  const last = page.locator("#ppCols tr").last();
  await last.locator('input[data-col="width"]').fill("1");
  await last.locator('input[data-col="value"]').fill("D");
  for (let i = 0; i < 6; i++) await page.locator("#ppCols tr").nth(6 - i).getByRole("button", { name: /up/i }).click();
  await expect(page.locator("#ppCols tr").first().locator('select[data-col="field"]')).toHaveValue("constant");

  const { name, text } = await exportFile(page);
  expect(name).toMatch(/_positive-pay_\d{4}-\d\d-\d\d\.txt$/);
  const lines = text.split("\n");
  expect(lines.pop()).toBe("");
  expect(lines).toEqual([
    "D" + "000012345678" + "0000001001" + "000000000001" + "03022026" + "I" + "Acme Supply".padEnd(40),
    "D" + "000012345678" + "0000001002" + "099999999999" + "03032026" + "I" + 'Cafe "Le Coin", LLC'.padEnd(40),
    "D" + "000012345678" + "0000001002" + "099999999999" + "03032026" + "V" + 'Cafe "Le Coin", LLC'.padEnd(40),
  ]);

  const template = (await storedDoc(page)).accounts[0].ppTemplates.find((t: { id: string }) => t.id === "fixed");
  expect(template.lineEnd).toBe("LF");
  expect(template.columns[0]).toEqual({ field: "constant", width: 1, title: "Record type constant", value: "D" });
});

test("header and trailer records: built field by field in the editor, a too-narrow field refused, in the file and kept", async ({ page }) => {
  await openDialog(page);
  // The ready format with both records shows them around the check lines.
  await page.selectOption("#ppTemplate", { label: "Fixed width with header and trailer" });
  await page.click("#btnPpEdit");
  await expect(page.locator("#ppSample")).toContainText(/^H000012345678\d{8} {59}¶\nD000012345678/);
  await expect(page.locator("#ppSample")).toContainText("T000012345678" + "00000003" + "199999999999" + " ".repeat(47) + "¶");

  await page.selectOption("#ppTemplate", { label: "Generic fixed width" });
  await expect(page.locator("#ppRecHeader tbody")).toHaveText("No header record.");
  const header = page.locator("#ppRecHeader");
  const trailer = page.locator("#ppRecTrailer");
  await header.locator(".pp-add-part").selectOption("constant");
  await header.getByRole("button", { name: "Add header field" }).click();
  await header.getByLabel("Header field 1 text").fill("HDR");
  await header.getByLabel("Header field 1 width").fill("3");
  await header.locator(".pp-add-part").selectOption("count");
  await header.getByRole("button", { name: "Add header field" }).click();
  await header.getByLabel("Header field 2 width").fill("4");
  await header.getByLabel("Header field 2 alignment").selectOption("left");
  await header.getByLabel("Header field 2 fill").selectOption(" ");
  await trailer.locator(".pp-add-part").selectOption("total");
  await trailer.getByRole("button", { name: "Add trailer field" }).click();
  await trailer.getByLabel("Trailer field 1 width").fill("11");
  await expect(page.locator("#ppSample")).toHaveText("The trailer record's total amount in cents needs 12 characters but its field is 11 wide.");
  await exportRefused(page, "The trailer record's total amount in cents needs 12 characters but its field is 11 wide.");
  await trailer.getByLabel("Trailer field 1 width").fill("14");
  // Moved before the count: the fields go in the order of the table.
  await header.getByRole("button", { name: "Move Header field 2 up" }).click();

  const { text } = await exportFile(page);
  const lines = text.split("\r\n");
  expect(lines.pop()).toBe("");
  expect(lines[0]).toBe("3   HDR");
  expect(lines).toHaveLength(5);
  expect(lines[4]).toBe("00199999999999");

  const template = (await storedDoc(page)).accounts[0].ppTemplates.find((t: { id: string }) => t.id === "fixed");
  expect(template.headerRecord).toEqual([
    { field: "count", width: 4, value: "", format: "", align: "left", pad: " " },
    { field: "constant", width: 3, value: "HDR", format: "", align: "left", pad: " " },
  ]);
  expect(template.trailerRecord).toEqual([{ field: "total", width: 14, value: "", format: "", align: "right", pad: "0" }]);
});

test("a new format from a ready one, and deleting it after the question", async ({ page }) => {
  await openDialog(page);
  await page.click("#btnPpEdit");
  await page.selectOption("#ppReady", { label: "Start from Generic CSV" });
  await page.click("#btnPpNew");
  await expect(page.locator("#ppTemplate option:checked")).toHaveText("Generic CSV (2)");
  await page.fill('[data-pp="name"]', "First National");
  await page.selectOption('[data-pp="delimiter"]', "|");
  await expect(page.locator("#ppTemplate option:checked")).toHaveText("First National");
  await expect(page.locator("#ppSample")).toContainText("Account|Check Number|Issue Date|Amount|Payee|Status");
  await expect(page.locator("#ppSample")).toContainText('12345678|1002|03/03/2026|999999999.99|"Cafe ""Le Coin"", LLC"|V');

  await page.click("#btnPpDelete");
  expect(await answerQuestion(page, false)).toMatchObject({ title: 'Delete the bank format "First National"?', confirm: "Delete Format" });
  await expect(page.locator("#ppTemplate option:checked")).toHaveText("First National");
  await page.click("#btnPpDelete");
  await answerQuestion(page, true);
  await expect(page.locator("#ppTemplate option")).toHaveText(READY_NAMES);
  expect((await storedDoc(page)).accounts[0].ppTemplates).toHaveLength(READY_NAMES.length);
});

test("an account without an account number is refused with a sentence, and nothing is marked", async ({ page }) => {
  await openDialog(page, docWith([{ ...BAKERY, acct: "" }], { checks: CHECKS }));
  await exportRefused(page, 'Add the account number of "Main Street Bakery" on the Accounts tab before making a Positive Pay file.');
  expect((await storedDoc(page))?.checks?.some((r: { ppSent?: string }) => r.ppSent) ?? false).toBe(false);
});
