// Check runs in Chromium: written into the run, printed in one job (three to a sheet on a
// three-per-page account), confirmed check by check, and read back from the PDF.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc, answerDialogs, answerQuestion } from "../fixtures";

let work = "";
test.beforeAll(() => { work = mkdtempSync(join(tmpdir(), "pennaloft-run-")); });
test.afterAll(() => rmSync(work, { recursive: true, force: true }));

const ACCOUNT = {
  id: "a1", name: "Harbor Studio", addr1: "120 Wharf Street", bankName: "First Coastal Bank",
  stock: "blank", layout: "three", slot: 0, routing: "011000015", acct: "123456789", nextNo: 1001,
};

const PAYEES = ["Northwind Paper", "Blue Harbor Ice", "Cedar Print Shop", "Dockside Fuel", "Eastgate Sails"];

/** Replaces the web view's print with a capture of every sheet in the print root, job by job. */
async function capturePrints(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as { __jobs: Element[][]; print: () => void };
    w.__jobs = [];
    w.print = () => {
      w.__jobs.push([...document.querySelectorAll("#print-root .sheet")]);
    };
  });
}

async function jobs(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __jobs: unknown[] }).__jobs.length);
}

async function write(page: Page, payee: string, amount: string): Promise<void> {
  await page.fill("#cPayee", payee);
  await page.fill("#cAmount", amount);
  await page.fill("#cMemo", `Order ${amount}`);
  await page.fill("#cAddr", "1 Pier Road\nPort Town");
}

async function addFive(page: Page): Promise<void> {
  for (const [i, payee] of PAYEES.entries()) {
    await write(page, payee, `${i + 1}00.25`);
    await page.click("#btnAddRun");
    await expect(page.locator("#runTable tbody tr")).toHaveCount(i + 1);
  }
}

/** Each printed sheet's check numbers with their tops, in inches from the sheet's top edge. */
async function numbersOnSheets(page: Page): Promise<Array<Array<[string, number]>>> {
  return page.evaluate(() => {
    const job = (window as unknown as { __jobs: Element[][] }).__jobs.at(-1)!;
    const root = document.getElementById("print-root")!;
    // Measured as the printer gets them: the sheets are laid out in the print root for this.
    root.replaceChildren(...job);
    root.style.display = "block";
    const out = job.map((sheet) => {
      const top = sheet.getBoundingClientRect().top;
      return [...sheet.querySelectorAll(".cno")].map((el) => [el.textContent!, (el.getBoundingClientRect().top - top) / 96] as [string, number]);
    });
    root.style.display = "";
    root.replaceChildren();
    return out;
  });
}

test("a run of five on a three-per-page account: two sheets, one job, four confirmed and one voided, as five single prints and a void", async ({ page }) => {
  await capturePrints(page);
  await openApp(page, { doc: docWith([ACCOUNT]), accept: true });
  await addFive(page);
  await expect(page.locator("#formMsg")).toHaveText("Check 1005 added to the run. Next check is 1006.");

  // The run under the form: numbers from the account's next one, the total, and the form ready for the sixth.
  await expect(page.locator("#runTable tbody tr td:first-child")).toHaveText(["1001", "1002", "1003", "1004", "1005"]);
  await expect(page.locator("#runTable tfoot")).toContainText("$1,501.25");
  // The line over the run follows the next position as it is changed elsewhere.
  await page.click('[data-tab="layout"]');
  await page.selectOption('#tab-layout [data-a="slot"]', "2");
  await page.click('[data-tab="write"]');
  await expect(page.locator("#runInfo")).toHaveText("5 checks, $1,501.25. Prints on 3 sheets, starting at the bottom position.");
  await page.click('[data-tab="layout"]');
  await page.selectOption('#tab-layout [data-a="slot"]', "0");
  await page.click('[data-tab="write"]');
  await expect(page.locator("#runInfo")).toHaveText("5 checks, $1,501.25. Prints on 2 sheets, starting at the top position.");
  await expect(page.locator("#cNo")).toHaveValue("1006");
  await expect(page.locator("#cPayee")).toHaveValue("");
  // Another tab took the message with it: it described what was on the form then.
  await expect(page.locator("#formMsg")).toHaveText("");
  expect((await storedDoc(page)).accounts[0].nextNo, "nothing is recorded before printing").toBe(1001);

  await page.click("#btnPrintRun");
  await expect(page.locator("#runDlg")).toBeVisible();
  expect(await jobs(page), "one print job").toBe(1);
  const sheets = await numbersOnSheets(page);
  expect(sheets.map((s) => s.map(([no]) => no))).toEqual([["1001", "1002", "1003"], ["1004", "1005"]]);
  // Slots 0, 1, 2 then 0, 1: the number sits at the same place on each check, 3.667 in apart.
  const base = sheets[0]![0]![1];
  const slotTops = [0, 3.667, 7.333];
  for (const [s, sheet] of sheets.entries()) {
    for (const [i, [no, top]] of sheet.entries()) {
      expect(Math.abs(top - base - slotTops[i]!), `check ${no} on sheet ${s + 1} at ${top} in`).toBeLessThanOrEqual(0.01);
    }
  }

  // The dialog lists the job, every check ticked; unticking one asks what becomes of it.
  await expect(page.locator("#runDlgList tr td:nth-child(2)")).toHaveText(["1001", "1002", "1003", "1004", "1005"]);
  await expect(page.locator("#runDlgList input:checked")).toHaveCount(5);
  await expect(page.locator("#runSpoiled")).toBeHidden();
  await page.locator("#runDlgList input").nth(2).uncheck();
  await expect(page.locator("#runSpoiled")).toBeVisible();
  await page.check('#runSpoiled input[value="drop"]');
  await page.click('#runDlg button[value="record"]');
  await expect(page.locator("#runDlg")).toBeHidden();
  await expect(page.locator("#formMsg")).toHaveText(
    "Checks 1001, 1002, 1004 and 1005 recorded. Check 1003 recorded as void (spoiled in printing). Next check is 1006.");
  await expect(page.locator("#runPanel")).toBeHidden();
  await expect(page.locator("#cNo")).toHaveValue("1006");
  await expect(page.locator("#previewInfo")).toHaveText("Business standard, 3 per page, bottom position");
  const afterRun = await storedDoc(page);

  // The same five checks printed one at a time and answered yes, then 1003 voided in the register.
  const single = await page.context().newPage();
  answerDialogs(single, true);
  await capturePrints(single);
  await openApp(single, { doc: docWith([ACCOUNT]), accept: true });
  for (const [i, payee] of PAYEES.entries()) {
    await write(single, payee, `${i + 1}00.25`);
    await single.click("#btnPrint");
    await single.click('#dlg button[value="yes"]');
    await expect(single.locator("#formMsg")).toHaveText(`Check ${1001 + i} recorded. Next check is ${1002 + i}.`);
  }
  await single.click('[data-tab="register"]');
  await single.click(`[data-void="${(await storedDoc(single)).checks[2].id}"]`);
  await answerQuestion(single, true);
  await expect(single.locator("#regTable tr.void")).toHaveCount(1);
  const afterSingles = await storedDoc(single);

  const comparable = (doc: any) => ({
    checks: doc.checks.map(({ id, printedAt, ...r }: any) => r),
    payees: doc.payees,
    account: { nextNo: doc.accounts[0].nextNo, slot: doc.accounts[0].slot },
    run: doc.run ?? [],
  });
  expect(comparable(afterRun)).toEqual(comparable(afterSingles));
  expect(comparable(afterRun).account).toEqual({ nextNo: 1006, slot: 2 });
  expect(afterRun.checks.map((r: any) => `${r.no} ${r.status}`)).toEqual(
    ["1001 printed", "1002 printed", "1003 void", "1004 printed", "1005 printed"]);
});

test("the two-sheet job as Chromium prints it: two Letter pages, the five numbers in order", async ({ page }) => {
  await capturePrints(page);
  await openApp(page, { doc: docWith([ACCOUNT]), accept: true });
  await addFive(page);
  await page.click("#btnPrintRun");
  await expect(page.locator("#runDlg")).toBeVisible();
  await page.evaluate(() => {
    const job = (window as unknown as { __jobs: Element[][] }).__jobs[0]!;
    document.getElementById("print-root")!.replaceChildren(...job);
  });
  const pdf = join(work, "run.pdf");
  await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  const info = execFileSync("pdfinfo", [pdf]).toString();
  expect(info).toMatch(/^Pages:\s+2$/m);
  expect(info).toMatch(/^Page size:\s+612 x 792 pts \(letter\)/m);
  const pages = execFileSync("pdftotext", ["-layout", pdf, "-"]).toString().split("\f");
  // The check number ends the first line of each check, across from the business and bank names.
  const numbers = (text: string) => [...text.matchAll(/Harbor Studio .* (100[1-5])$/gm)].map((m) => m[1]);
  expect(numbers(pages[0]!)).toEqual(["1001", "1002", "1003"]);
  expect(numbers(pages[1]!)).toEqual(["1004", "1005"]);
  for (const [i, payee] of PAYEES.entries()) expect(pages[i < 3 ? 0 : 1], payee).toContain(payee);
});

const BAKERY = { id: "a1", name: "Main Street Bakery", routing: "123456780", acct: "12345678", stock: "blank", layout: "three", nextNo: 1002 };
const RECORDED_1001 = { id: "r1", acctId: "a1", no: "1001", date: "2026-03-01", payee: "Flour Mill", amountCents: 5000, memo: "", address: "", itemsText: "", status: "printed", printedAt: "2026-03-01T10:00:00.000Z" };

test("Add to run refuses a draft exactly as Print check does, and asks the same duplicate question", async ({ page }) => {
  await openApp(page, { doc: docWith([BAKERY], { checks: [RECORDED_1001] }), accept: true });
  await expect(page.locator("#cNo")).toHaveValue("1002");
  const cases: Array<[string, Record<string, string>, string]> = [
    ["number 0", { "#cNo": "0" }, "Enter a check number."],
    ["no date", { "#cDate": "" }, "Pick a date."],
    ["no payee", { "#cPayee": "  " }, "Enter who the check is payable to."],
    ["amount 0.00", { "#cAmount": "0.00" }, "Enter an amount greater than zero, like 1250.00."],
    ["one billion dollars", { "#cAmount": "1000000000" }, "That amount is too large for one check."],
  ];
  for (const [name, change, message] of cases) {
    await test.step(name, async () => {
      await write(page, "Sugar Co", "12.00");
      await page.fill("#cNo", "1002");
      await page.fill("#cDate", "2026-03-07");
      for (const [id, value] of Object.entries(change)) await page.fill(id, value);
      await page.click("#btnAddRun");
      await expect(page.locator("#formMsg")).toHaveText(message);
      await expect(page.locator("#formMsg")).toHaveClass("msg err");
    });
  }
  await expect(page.locator("#runPanel")).toBeHidden();

  // A number already in the register: the question of Print check; refused, nothing is added.
  await write(page, "Sugar Co", "12.00");
  await page.fill("#cNo", "1001");
  await page.click("#btnAddRun");
  expect((await answerQuestion(page, false)).title).toBe("Check 1001 is already in the register for Main Street Bakery. Print it again?");
  await expect(page.locator("#runPanel")).toBeHidden();
  expect((await storedDoc(page)).run ?? []).toEqual([]);

  // A number already in the run is refused outright: two checks of one job cannot share it.
  await page.fill("#cNo", "1002");
  await page.click("#btnAddRun");
  await expect(page.locator("#runTable tbody tr")).toHaveCount(1);
  await write(page, "Yeast Ltd", "3.50");
  await page.fill("#cNo", "1002");
  await page.click("#btnAddRun");
  await expect(page.locator("#formMsg")).toHaveText("Check 1002 is already in the run. Change the number.");
  await expect(page.locator("#runTable tbody tr")).toHaveCount(1);
  await expect(page.locator("#cPayee"), "the refused draft stays in the form").toHaveValue("Yeast Ltd");

  // Blank stock's bank rules hold when the run prints, too: the account may have changed since.
  await page.click('[data-tab="accounts"]');
  await page.fill('[data-a="acct"]', "12");
  await page.click('[data-tab="write"]');
  await page.click("#btnPrintRun");
  await expect(page.locator("#formMsg")).toHaveText(
    "Check 1002 in the run can't be printed yet. Blank stock needs the bank account number. Add it under Accounts.");
  await expect(page.locator("#runDlg")).toBeHidden();
});

test("Remove and Edit keep the run's numbers without a hole; the run survives a restart and belongs to its account, and goes with it", async ({ page }) => {
  const other = { id: "b2", name: "Side Account", nextNo: 500 };
  await openApp(page, { doc: docWith([BAKERY, other]), accept: true });
  for (const [payee, amount] of [["Anna", "10.00"], ["Ben", "20.00"], ["Cara", "30.00"]]) {
    await write(page, payee!, amount!);
    await page.click("#btnAddRun");
  }
  const rows = page.locator("#runTable tbody tr");
  const listed = () => rows.evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll("td")].slice(0, 3).map((td) => td.textContent).join(" ")));
  await expect.poll(listed).toEqual(["1002 Anna $10.00", "1003 Ben $20.00", "1004 Cara $30.00"]);
  await expect(page.locator("#cNo")).toHaveValue("1005");

  // Taking Anna out moves Ben and Cara up a number; the form's offered number follows.
  await rows.nth(0).getByRole("button", { name: "Remove" }).click();
  await expect.poll(listed).toEqual(["1002 Ben $20.00", "1003 Cara $30.00"]);
  await expect(page.locator("#formMsg")).toHaveText("The check to Anna was taken out of the run. The checks after it moved up one number.");
  await expect(page.locator("#cNo")).toHaveValue("1004");
  await expect(page.locator("#runTable tfoot")).toContainText("$50.00");

  // Edit brings Ben back into the form; added again, he goes to the end with the next number.
  await rows.nth(0).getByRole("button", { name: "Edit" }).click();
  await expect(page.locator("#cPayee")).toHaveValue("Ben");
  await expect(page.locator("#formMsg")).toHaveText("The check to Ben is back in the form. Add it to the run again when it's ready.");
  await expect(page.locator("#cAmount")).toHaveValue("20.00");
  await expect(page.locator("#cAddr")).toHaveValue("1 Pier Road\nPort Town");
  await expect.poll(listed).toEqual(["1002 Cara $30.00"]);
  await expect(page.locator("#cNo")).toHaveValue("1003");
  await page.fill("#cAmount", "25.00");
  await page.click("#btnAddRun");
  await expect.poll(listed).toEqual(["1002 Cara $30.00", "1003 Ben $25.00"]);

  await page.reload();
  await expect.poll(listed).toEqual(["1002 Cara $30.00", "1003 Ben $25.00"]);
  await expect(page.locator("#cNo")).toHaveValue("1004");

  await page.selectOption("#acctSelect", "b2");
  await expect(page.locator("#runPanel")).toBeHidden();
  await expect(page.locator("#cNo")).toHaveValue("500");
  await page.selectOption("#acctSelect", "a1");
  await expect.poll(listed).toEqual(["1002 Cara $30.00", "1003 Ben $25.00"]);

  // Deleting the account takes its run with it; the other account's number is untouched.
  await page.click('[data-tab="accounts"]');
  await page.click("#btnDelAcct");
  await answerQuestion(page, true);
  await expect(page.locator("#acctSelect")).toHaveValue("b2");
  expect((await storedDoc(page)).run).toEqual([]);
});

test("a voucher run prints a sheet per check; Record nothing keeps the run; a spoiled check kept for a reprint takes the next number", async ({ page }) => {
  await capturePrints(page);
  await openApp(page, { doc: docWith([{ ...BAKERY, layout: "top", stock: "preprinted", slot: 1 }]), accept: true });
  for (const payee of ["Anna", "Ben", "Cara"]) {
    await write(page, payee, "10.00");
    await page.click("#btnAddRun");
  }
  await expect(page.locator("#runInfo")).toHaveText("3 checks, $30.00. Prints on 3 sheets, one check to a sheet.");
  const runBefore = (await storedDoc(page)).run;

  await page.click("#btnPrintRun");
  await expect(page.locator("#runDlg")).toBeVisible();
  const payeesBySheet = await page.evaluate(() =>
    (window as unknown as { __jobs: Element[][] }).__jobs[0]!.map((sheet) => [...sheet.querySelectorAll(".v")].map((el) => el.textContent).filter((t) => /^(Anna|Ben|Cara)$/.test(t!))));
  expect(payeesBySheet).toEqual([["Anna"], ["Ben"], ["Cara"]]);
  await page.click('#runDlg button[value="none"]');
  await expect(page.locator("#formMsg")).toHaveText("Nothing recorded. The run keeps its checks and their numbers.");
  expect((await storedDoc(page)).checks).toEqual([]);
  expect((await storedDoc(page)).run).toEqual(runBefore);

  // Escape records nothing either, even after a dialog answered with Record.
  await page.click("#btnPrintRun");
  await expect(page.locator("#runDlg")).toBeVisible();
  await page.locator("#runDlgList input").nth(1).uncheck();
  await page.click('#runDlg button[value="record"]');
  await expect(page.locator("#formMsg")).toHaveText(
    "Checks 1002 and 1004 recorded. Check 1003 recorded as void (spoiled in printing). It stays in the run as 1005, to print again. Next check is 1006.");
  const doc = await storedDoc(page);
  expect(doc.checks.map((r: any) => `${r.no} ${r.payee} ${r.status}`)).toEqual(["1002 Anna printed", "1003 Ben void", "1004 Cara printed"]);
  expect(doc.run.map((r: any) => `${r.no} ${r.payee}`)).toEqual(["1005 Ben"]);
  expect(doc.accounts[0]).toMatchObject({ nextNo: 1005, slot: 1 });
  await expect(page.locator("#cNo")).toHaveValue("1006");

  await page.click("#btnPrintRun");
  await expect(page.locator("#runDlg")).toBeVisible();
  await expect(page.locator("#runDlgList input:checked"), "a new showing starts all ticked").toHaveCount(1);
  await page.keyboard.press("Escape");
  await expect(page.locator("#runDlg")).toBeHidden();
  await expect(page.locator("#formMsg")).toHaveText("Nothing recorded. The run keeps its checks and their numbers.");
  expect((await storedDoc(page)).checks).toHaveLength(3);
});
