// The register tab: order, search, totals, the row actions and the CSV file.
import { test, expect, openApp, docWith, storedDoc, answerDialogs, answerQuestion } from "../fixtures";
import type { Page } from "@playwright/test";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";

function rec(id: string, no: string, payee: string, amountCents: number, extra: object = {}) {
  return {
    id, acctId: "a1", no, date: "2026-03-07", payee, amountCents, memo: "", address: "", itemsText: "",
    status: "printed", printedAt: "2026-03-07T10:00:00.000Z", ...extra,
  };
}

const BAKERY = { id: "a1", name: "Main Street Bakery", stock: "preprinted", nextNo: 1011, slot: 0 };
const OTHER = { id: "a2", name: "Other", stock: "preprinted" };
const CHECKS = [
  rec("r1", "1001", "Acme Supply", 10000, { memo: "Flour", address: "12 Mill Rd", itemsText: "Invoice 7 | 100" }),
  rec("r2", "1010", "Zed Corp", 1999),
  rec("r3", "1002", "Bob's Dairy", 25050, { memo: "Milk, cream", status: "void" }),
  { ...rec("r4", "1005", "Elsewhere", 777), acctId: "a2" },
];

async function open(page: Page, doc = docWith([BAKERY, OTHER], { checks: CHECKS })): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as { __printed: string[] };
    w.__printed = [];
    const real = window.print.bind(window);
    window.print = () => {
      w.__printed.push(document.getElementById("print-root")?.textContent ?? "");
      real();
    };
  });
  await openApp(page, { accept: true, doc });
  await page.locator('.tabs [data-tab="register"]').click();
}

const rows = (page: Page) => page.locator("#regTable tbody tr");
const cellTexts = (page: Page) =>
  rows(page).evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll("td")].slice(0, 6).map((td) => td.textContent)));
const total = (page: Page) => page.locator("#regTable tfoot td").nth(1);

test.describe("register", () => {
  test("highest number first, voids struck out and left out of the total, search across fields", async ({ page }) => {
    await open(page);
    await expect(page.locator("#regTable thead th")).toHaveText(["No.", "Date", "Payee", "Memo", "Amount", "Status", ""]);
    expect(await cellTexts(page)).toEqual([
      ["1010", "03/07/2026", "Zed Corp", "", "$19.99", "Printed"],
      ["1002", "03/07/2026", "Bob's Dairy", "Milk, cream", "$250.50", "Void"],
      ["1001", "03/07/2026", "Acme Supply", "Flour", "$100.00", "Printed"],
    ]);
    await expect(rows(page).nth(1)).toHaveClass("void");
    await expect(rows(page).nth(1).locator(".pill")).toHaveClass("pill void");
    await expect(rows(page).nth(1).locator("button")).toHaveText(["Edit", "Restore"]);
    await expect(rows(page).nth(0).locator("button")).toHaveText(["Print", "Edit", "Void"]);
    await expect(page.locator("#regTable tfoot td").first()).toHaveText("Total, excluding voids");
    await expect(total(page)).toHaveText("$119.99");

    const searches: Array<[string, string[], string]> = [
      ["zed", ["1010"], "$19.99"],
      ["  ZED  ", ["1010"], "$19.99"],
      ["1001 acme", ["1001"], "$100.00"], // spans the number and the payee
      ["dairy milk", ["1002"], "$0.00"], // spans the payee and the memo; the only match is void
      ["10", ["1010", "1002", "1001"], "$119.99"],
      ["elsewhere", [], ""], // another account's check
    ];
    for (const [query, numbers, sum] of searches) {
      await test.step(`search ${JSON.stringify(query)}`, async () => {
        await page.fill("#regSearch", query);
        if (numbers.length) {
          await expect(rows(page).locator("td:first-child")).toHaveText(numbers);
          await expect(total(page)).toHaveText(sum);
        } else {
          await expect(page.locator("#regTable td.empty")).toHaveText("No checks match that search.");
        }
      });
    }
    // The search stays through a change of tab.
    await page.locator('.tabs [data-tab="write"]').click();
    await page.locator('.tabs [data-tab="register"]').click();
    await expect(page.locator("#regTable td.empty")).toHaveText("No checks match that search.");
  });

  test("an account without checks says so, with its name as text", async ({ page }) => {
    const name = `<b>Tom & Jerry's</b>`;
    await open(page, docWith([{ id: "a1", name }], { checks: [] }));
    await expect(page.locator("#regTable td.empty")).toHaveText(
      `No checks recorded for ${name} yet. Print one from the Write a check tab and it will show up here.`,
    );
    await expect(page.locator("#regTable b")).toHaveCount(0);
  });

  test("Void asks first, Restore does not, and neither touches the next number", async ({ page }) => {
    await open(page);
    const before = await storedDoc(page);
    const row1001 = rows(page).filter({ hasText: "Acme Supply" });

    await row1001.getByRole("button", { name: "Void" }).click();
    // The question's button says what it does; Cancel is what Enter gives.
    await expect(page.locator("#askCancel")).toBeFocused();
    const asked = await answerQuestion(page, false);
    expect(asked).toMatchObject({ title: "Void check 1001 to Acme Supply?", confirm: "Void Check 1001", destructive: true });
    await expect(row1001).not.toHaveClass("void");
    expect(await storedDoc(page)).toEqual(before);

    await row1001.getByRole("button", { name: "Void" }).click();
    await answerQuestion(page, true);
    await expect(row1001).toHaveClass("void");
    await expect(total(page)).toHaveText("$19.99");

    await rows(page).filter({ hasText: "Bob's Dairy" }).getByRole("button", { name: "Restore" }).click();
    await expect(total(page)).toHaveText("$270.49");
    await expect(page.locator("#askDlg")).toBeHidden();
    const after = await storedDoc(page);
    expect(after.checks.map((r: { status: string }) => r.status)).toEqual(["void", "printed", "printed", "printed"]);
    expect(after.accounts.map((a: { nextNo: number; slot: number }) => [a.nextNo, a.slot])).toEqual([[1011, 0], [1001, 0]]);
  });

  test("Edit loads the check into the form and changes nothing", async ({ page }) => {
    await open(page);
    const before = await storedDoc(page);
    await rows(page).filter({ hasText: "Acme Supply" }).getByRole("button", { name: "Edit" }).click();
    await expect(page.locator("#tab-write")).toHaveClass("tab on");
    const values: Array<[string, string]> = [
      ["#cNo", "1001"], ["#cDate", "2026-03-07"], ["#cPayee", "Acme Supply"], ["#cAmount", "100.00"],
      ["#cMemo", "Flour"], ["#cAddr", "12 Mill Rd"], ["#cItems", "Invoice 7 | 100"],
    ];
    for (const [box, value] of values) await expect(page.locator(box)).toHaveValue(value);
    await expect(page.locator("#formMsg")).toHaveText("Loaded check 1001. Change the number if you're printing it on a new check.");
    await expect(page.locator("#formMsg")).toHaveClass("msg");
    await expect(page.locator("#tab-write .preview-wrap .sheet")).toContainText("Acme Supply");
    expect(await storedDoc(page)).toEqual(before);
  });

  test("a row's Print says a second check with that number will exist, then prints it and leaves the reprint's day on its record", async ({ page }) => {
    await open(page);
    page.on("dialog", (d) => {
      throw new Error(`unexpected browser question: ${d.message()}`);
    });
    const before = await storedDoc(page);
    const row = rows(page).filter({ hasText: "Zed Corp" });
    const question = page.locator("#askDlg");
    await row.getByRole("button", { name: "Print" }).click();
    await expect(question.locator("h2")).toHaveText(/^Print check \d+ again\?$/);
    await expect(question.locator("#askBody")).toContainText("a second check with the same number");
    await expect(question.locator("#askBody")).toContainText("Destroy the first check, or void it in the register");
    // Cancel is the answer Enter gives: nothing prints.
    await page.keyboard.press("Enter");
    await expect(question).toBeHidden();
    expect(await page.evaluate(() => (window as unknown as { __printed: string[] }).__printed.length)).toBe(0);
    await row.getByRole("button", { name: "Print" }).click();
    await question.getByRole("button", { name: "Print Again" }).click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { __printed: string[] }).__printed.length)).toBe(1);
    const [sheet] = await page.evaluate(() => (window as unknown as { __printed: string[] }).__printed);
    expect(sheet).toContain("Zed Corp");
    expect(sheet).toContain("19.99");
    await expect(page.locator("#print-root")).toBeEmpty();
    const day = await page.evaluate(() => {
      const d = new Date();
      return `${String(d.getMonth() + 1).padStart(2, "0")}/${String(d.getDate()).padStart(2, "0")}/${d.getFullYear()}`;
    });
    // The day as the check's own date is shown: one form of date on every screen.
    await expect(row.locator(".reprinted")).toHaveText(`reprinted ${day}`);
    await expect(page.locator("#dlg")).toBeHidden();
    // Nothing else changes: not the number, not the record's fields, not the other records.
    const after = await storedDoc(page);
    const reprinted = after.checks.find((r: { payee: string }) => r.payee === "Zed Corp");
    expect(reprinted.reprints).toHaveLength(1);
    delete reprinted.reprints;
    expect(after.checks).toEqual(before.checks);
    expect(after.accounts[0].nextNo).toBe(before.accounts[0].nextNo);
  });
});

test.describe("CSV export", () => {
  async function exportCsv(page: Page) {
    await page.evaluate(() => {
      const w = window as unknown as { __urls: Array<[string, number, number | null]> };
      w.__urls = [];
      const create = URL.createObjectURL.bind(URL);
      const revoke = URL.revokeObjectURL.bind(URL);
      URL.createObjectURL = (blob: Blob) => {
        const url = create(blob);
        w.__urls.push([url, performance.now(), null]);
        return url;
      };
      URL.revokeObjectURL = (url: string) => {
        const entry = w.__urls.find((u) => u[0] === url);
        if (entry) entry[2] = performance.now();
        revoke(url);
      };
    });
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#btnCsv")]);
    const bytes = readFileSync((await download.path())!);
    return { name: download.suggestedFilename(), bytes };
  }

  const todayInPage = (page: Page) =>
    page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    });

  test("the exact bytes, whatever the search, read back by an independent CSV reader", async ({ page }) => {
    const account = { id: "a1", name: "Acme Co., Inc.", stock: "preprinted" };
    const checks = [
      rec("c1", "1010", 'Robert "Bob" Smith', 123456, { date: "2026-01-05" }),
      rec("c2", "1002", "Plain Payee", 5, { memo: "Rent, March", status: "void" }),
      rec("c3", "999", "Ünïcödé Ltd", 99999999999, { memo: "two\nlines" }),
      { ...rec("c4", "1003", "Other account", 100), acctId: "a2" },
    ];
    await open(page, docWith([account, OTHER], { checks }));
    await page.fill("#regSearch", "Smith");
    await expect(rows(page)).toHaveCount(1);
    await expect(rows(page).locator("td").nth(4)).toHaveText("$1,234.56");

    const { name, bytes } = await exportCsv(page);
    expect(name).toBe(`Acme_Co_Inc__register_${await todayInPage(page)}.csv`);
    const expected =
      "Check No,Date,Payee,Amount,Memo,Status\r\n" +
      '"999","03/07/2026","Ünïcödé Ltd","999999999.99","two\nlines","printed"\r\n' +
      '"1002","03/07/2026","Plain Payee","0.05","Rent, March","void"\r\n' +
      '"1010","01/05/2026","Robert ""Bob"" Smith","1234.56","","printed"';
    expect(bytes.equals(Buffer.from(expected, "utf8"))).toBe(true);

    const read = execFileSync("python3", [
      "-c",
      "import csv, io, json, sys\nrows = csv.reader(io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', newline=''))\nprint(json.dumps(list(rows)))",
    ], { input: bytes }).toString();
    expect(JSON.parse(read)).toEqual([
      ["Check No", "Date", "Payee", "Amount", "Memo", "Status"],
      ["999", "03/07/2026", "Ünïcödé Ltd", "999999999.99", "two\nlines", "printed"],
      ["1002", "03/07/2026", "Plain Payee", "0.05", "Rent, March", "void"],
      ["1010", "01/05/2026", 'Robert "Bob" Smith', "1234.56", "", "printed"],
    ]);

    // The object URL outlives the click by 1500 ms, then it is released.
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { __urls: Array<[string, number, number | null]> }).__urls[0]?.[2] ?? null), { timeout: 10_000 })
      .not.toBeNull();
    const urls = await page.evaluate(() => (window as unknown as { __urls: Array<[string, number, number | null]> }).__urls);
    expect(urls).toHaveLength(1);
    const [, made, released] = urls[0]!;
    expect(released).not.toBeNull();
    expect(released! - made).toBeGreaterThanOrEqual(1450);
  });

  test("an account with an empty name and no checks gets the header alone under _register_", async ({ page }) => {
    await open(page, docWith([{ id: "a1", name: "" }], { checks: [] }));
    const { name, bytes } = await exportCsv(page);
    expect(name).toBe(`_register_${await todayInPage(page)}.csv`);
    expect(bytes.toString("utf8")).toBe("Check No,Date,Payee,Amount,Memo,Status");
  });
});

test("records from a hand-edited backup: numbers as numbers, an amount as text or missing", async ({ page }) => {
  const account = { ...BAKERY, id: 7 };
  const odd = [
    { ...rec("r1", "1001", "Text amount", 0), acctId: 7, amountCents: "1500" },
    { ...rec("r2", "1002", "No amount", 0), acctId: 7, amountCents: undefined },
    { ...rec("r3", "1003", "Numbers", 250), acctId: 7, no: 1003 },
  ];
  await open(page, docWith([account], { activeId: 7, checks: odd }));
  await expect(rows(page)).toHaveCount(3);
  await expect(total(page)).toHaveText("$17.50");
});

test("a register of thousands draws only the rows in view; scrolling, search, totals and voiding reach every check", async ({ page }) => {
  const many = Array.from({ length: 3000 }, (_, i) => rec(`m${i}`, String(10000 + i), `Payee ${i}`, 100));
  await open(page, docWith([BAKERY], { checks: many }));
  await page.locator('.tabs [data-tab="register"]').click();
  const rows = page.locator("#regTable tbody tr:not(.pad)");
  await expect(rows.first()).toContainText("12999");
  const drawn = await rows.count();
  expect(drawn).toBeGreaterThan(10);
  expect(drawn).toBeLessThan(300);
  await expect(page.locator("#regTable tfoot")).toContainText("$3,000.00");
  // A screen reader is told the whole table's rows (header, 3000 checks, total), and each drawn row's place.
  await expect(page.locator("#regTable")).toHaveAttribute("aria-rowcount", "3002");
  await expect(rows.first()).toHaveAttribute("aria-rowindex", "2");

  // The oldest check is at the bottom of the scrolled table.
  await page.locator("#regTable tfoot").scrollIntoViewIfNeeded();
  await expect(page.locator("#regTable tbody tr", { hasText: "Payee 0" }).first()).toBeVisible();
  expect(await rows.count()).toBeLessThan(300);
  await expect(page.locator("#regTable tbody tr", { hasText: "Payee 0" }).first()).toHaveAttribute("aria-rowindex", "3001");

  await page.fill("#regSearch", "payee 1234");
  await expect(rows).toHaveCount(1);
  await expect(page.locator("#regTable tfoot")).toContainText("$1.00");
  // All of a short table is drawn: the rows the page holds are the count.
  await expect(page.locator("#regTable")).not.toHaveAttribute("aria-rowcount", /.*/);
  await expect(rows.first()).not.toHaveAttribute("aria-rowindex", /.*/);
  await rows.first().getByRole("button", { name: "Void" }).click();
  await answerQuestion(page, true);
  await expect(rows.first()).toHaveClass("void");
  await expect(page.locator("#regTable tfoot")).toContainText("$0.00");
  expect((await storedDoc(page)).checks.find((c: { id: string }) => c.id === "m1234").status).toBe("void");

  await page.fill("#regSearch", "");
  await expect(page.locator("#regTable tfoot")).toContainText("$2,999.00");
});

test("rows refilled by search, scrolling and voiding show their own check in every cell and button", async ({ page }) => {
  // Mixed rows (voids, reprints, memos of different lengths), so a row reused for another check
  // has something to leave behind if a cell is not rewritten.
  const many = Array.from({ length: 400 }, (_, i) =>
    rec(`k${i}`, String(5000 + i), `Payee ${i % 37}`, 100 + i, {
      memo: i % 4 ? `Memo ${i}` : "",
      status: i % 3 ? "printed" : "void",
      ...(i % 5 === 0 ? { reprints: ["2026-03-08T12:00:00.000Z"] } : {}),
    }),
  );
  await open(page, docWith([BAKERY], { checks: many }));
  answerDialogs(page);
  const byNo = new Map(many.map((r) => [r.no, r]));
  const check = async (step: string) => {
    const drawn = await page.locator("#regTable tbody tr:not(.pad)").evaluateAll((trs) =>
      trs.map((tr) => ({
        cls: tr.className,
        cells: [...tr.querySelectorAll("td")].slice(0, 6).map((td) => td.textContent),
        buttons: [...tr.querySelectorAll("button")].map((b) => [b.textContent, b.dataset.printrow ?? b.dataset.reprint ?? b.dataset.void]),
      })),
    );
    const stored = new Map(((await storedDoc(page)).checks as Array<{ no: string; status: string }>).map((r) => [r.no, r.status]));
    expect(drawn.length, step).toBeGreaterThan(0);
    for (const row of drawn) {
      const r = byNo.get(row.cells[0]!)!;
      const isVoid = stored.get(r.no) === "void";
      const money = `$${(r.amountCents / 100).toFixed(2)}`;
      const status = (isVoid ? "Void" : "Printed") + ("reprints" in r ? " reprinted " : "");
      expect({ ...row, cells: row.cells.map((c, i) => (i === 5 ? c!.replace(/\d\d\/\d\d\/\d{4}/, "") : c)) }, `${step}: check ${r.no}`).toEqual({
        cls: isVoid ? "void" : "",
        cells: [r.no, "03/07/2026", r.payee, r.memo, money, status],
        buttons: (isVoid ? ["Edit", "Restore"] : ["Print", "Edit", "Void"]).map((label) => [label, r.id]),
      });
    }
  };
  await check("first draw");
  for (const q of ["payee 1", "payee 12", "payee 1", "memo 3", "", "5399"]) {
    await page.fill("#regSearch", q);
    await expect(page.locator("#regTable tbody tr:not(.pad)").first()).toBeVisible();
    await check(`search "${q}"`);
  }
  await page.fill("#regSearch", "payee 3");
  await page.locator("#regTable tbody tr:not(.pad)").nth(2).getByRole("button", { name: /^(Void|Restore)$/ }).click();
  if (await page.locator("#askDlg").isVisible()) await answerQuestion(page, true);
  await check("after voiding or restoring a row");
  await page.fill("#regSearch", "");
  await page.locator("#regTable tfoot").scrollIntoViewIfNeeded();
  await expect(page.locator("#regTable tbody tr", { hasText: "5000" }).first()).toBeVisible();
  await check("scrolled to the end");
  // A search while far down finds fewer checks than the rows scrolled past (typed without
  // focusing the box, which would scroll the page up to it first).
  await page.evaluate(() => {
    const box = document.querySelector<HTMLInputElement>("#regSearch")!;
    box.value = "payee 1";
    box.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await expect(page.locator("#regTable tbody tr:not(.pad)").first()).toBeAttached();
  await page.locator("#regTable tfoot").scrollIntoViewIfNeeded();
  await expect(page.locator("#regTable tbody tr", { hasText: "5001" }).first()).toBeInViewport();
  await check("searched while scrolled to the end");
});
