// Check runs in Chromium: written into the run, printed in one job (three to a sheet on a
// three-per-page account), confirmed check by check, and read back from the PDF.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { test, expect, openApp, docWith, storedDoc, answerDialogs } from "../fixtures";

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

  // The run under the form: numbers from the account's next one, the total, and the form ready for the sixth.
  await expect(page.locator("#runTable tbody tr td:first-child")).toHaveText(["1001", "1002", "1003", "1004", "1005"]);
  await expect(page.locator("#runTable tfoot")).toContainText("$1,501.25");
  await expect(page.locator("#runInfo")).toHaveText("5 checks, $1,501.25. Prints on 2 sheets, starting at the top position.");
  await expect(page.locator("#cNo")).toHaveValue("1006");
  await expect(page.locator("#cPayee")).toHaveValue("");
  await expect(page.locator("#formMsg")).toHaveText("Check 1005 added to the run. Next check is 1006.");
  expect((await storedDoc(page)).accounts[0].nextNo, "nothing is recorded before printing").toBe(1001);

  await page.screenshot({ path: "/tmp/runs-shot-list.png", fullPage: true });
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
  await page.screenshot({ path: "/tmp/runs-shot-dlg.png" });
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
