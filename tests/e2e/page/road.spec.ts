// One check from the form to the register: validation, the print, the question afterwards and
// what recording changes. window.print is wrapped only to see what went to the printer; the
// real call still runs, so the afterprint event and the 400 ms fallback are the page's own.
import { test, expect, openApp, docWith, storedDoc, answerQuestion } from "../fixtures";
import type { Page } from "@playwright/test";

const BAKERY = { id: "a1", name: "Main Street Bakery", routing: "123456780", acct: "12345678", stock: "blank", nextNo: 1001 };
const NOT_RECORDED = "Not recorded. The check number stays the same.";

interface Form { no?: string; date?: string; payee?: string; amount?: string; memo?: string; address?: string; items?: string }
const GOOD: Form = { no: "1001", date: "2026-03-07", payee: "Acme Supply", amount: "1250.00" };
const IDS: Record<keyof Form, string> = {
  no: "#cNo", date: "#cDate", payee: "#cPayee", amount: "#cAmount", memo: "#cMemo", address: "#cAddr", items: "#cItems",
};

async function spyPrint(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as { __printed: string[]; __keyPrevented: boolean | null };
    w.__printed = [];
    w.__keyPrevented = null;
    const real = window.print.bind(window);
    window.print = () => {
      w.__printed.push(document.getElementById("print-root")?.textContent ?? "");
      real();
    };
    window.addEventListener("keydown", (e) => (w.__keyPrevented = e.defaultPrevented));
  });
}
const printed = (page: Page) => page.evaluate(() => (window as unknown as { __printed: string[] }).__printed);

async function open(page: Page, account: object = BAKERY, extra: object = {}): Promise<void> {
  await spyPrint(page);
  await openApp(page, { accept: true, doc: docWith([account], extra) });
}

async function fill(page: Page, form: Form): Promise<void> {
  for (const [key, value] of Object.entries(form)) await page.fill(IDS[key as keyof Form], value);
}

/** Presses Print check and answers the question that follows the print. */
async function printAndAnswer(page: Page, answer: "yes" | "no" | "escape", printAgain = false): Promise<void> {
  await page.click("#btnPrint");
  if (printAgain) await answerQuestion(page, true);
  const dlg = page.locator("#dlg");
  await expect(dlg).toBeVisible();
  if (answer === "yes") await dlg.getByRole("button", { name: "Yes, record it" }).click();
  else if (answer === "no") await dlg.getByRole("button", { name: "No, don't record" }).click();
  else await page.keyboard.press("Escape");
  await expect(dlg).toBeHidden();
  // The answer is acted on in the dialog's close event, a task after the dialog has gone: its
  // message says it has been (and, for a check recorded, that it has been saved).
  await expect(page.locator("#formMsg")).toHaveText(
    answer === "yes" ? /^Check \S+ recorded\. Next check is / : "Not recorded. The check number stays the same.",
  );
}

/**
 * Prints a good draft for payee, answers No, and expects its sheet to be the only one printed:
 * a print refused or held back before it would have gone out, and left its question pending,
 * first.
 */
async function expectOnlySheet(page: Page, payee: string): Promise<void> {
  await fill(page, { ...GOOD, payee });
  await page.click("#btnPrint");
  await expect(page.locator("#dlgBody")).toContainText(`to ${payee}.`);
  await page.getByRole("button", { name: "No, don't record" }).click();
  const sheets = await printed(page);
  expect(sheets).toHaveLength(1);
  expect(sheets[0]).toContain(payee);
}

const todayInPage = (page: Page) =>
  page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  });

test.describe("validation before printing", () => {
  test("each rule's message, in order, and nothing goes to the printer", async ({ page }) => {
    await open(page);
    const cases: Array<[string, Form, string]> = [
      ["empty number", { no: "" }, "Enter a check number."],
      ["number 0", { no: "0" }, "Enter a check number."],
      ["no date", { date: "" }, "Pick a date."],
      ["payee of blanks only", { payee: "   " }, "Enter who the check is payable to."],
      ["amount 0.00", { amount: "0.00" }, "Enter an amount greater than zero, like 1250.00."],
      ["amount that is no number", { amount: "12abc" }, "Enter an amount greater than zero, like 1250.00."],
      ["one billion dollars", { amount: "1000000000" }, "That amount is too large for one check."],
      ["empty number and no payee: the first rule wins", { no: "", payee: "" }, "Enter a check number."],
    ];
    for (const [name, change, message] of cases) {
      await test.step(name, async () => {
        await fill(page, { ...GOOD, ...change });
        await page.click("#btnPrint");
        await expect(page.locator("#formMsg")).toHaveText(message);
        await expect(page.locator("#formMsg")).toHaveClass("msg err");
      });
    }
    await expect(page.locator("#dlg")).toBeHidden();
    expect(await printed(page)).toEqual([]);
    // A refused draft that went out anyway would have printed before the next press.
    await expectOnlySheet(page, "Good At Last");
  });

  const bankCases: Array<[string, object, string]> = [
    ["missing routing number", { routing: "" }, "Blank stock needs a valid 9-digit routing number. Add it under Accounts."],
    ["routing number failing the checksum", { routing: "123456789" }, "Blank stock needs a valid 9-digit routing number. Add it under Accounts."],
    ["short account number", { acct: "123" }, "Blank stock needs the bank account number. Add it under Accounts."],
  ];
  for (const [name, change, message] of bankCases) {
    test(`blank stock only: ${name}`, async ({ page }) => {
      await open(page, { ...BAKERY, ...change });
      await fill(page, GOOD);
      await page.click("#btnPrint");
      await expect(page.locator("#formMsg")).toHaveText(message);
      // The same draft prints on pre-printed stock, where the bank details are only on record.
      await page.selectOption('#tab-write select[data-a="stock"]', "preprinted");
      await printAndAnswer(page, "no");
      await expect(page.locator("#formMsg")).toHaveText(NOT_RECORDED);
      expect(await printed(page)).toHaveLength(1);
    });
  }
});

test.describe("the question after printing", () => {
  test("No and Escape record nothing; Yes records, advances the number and clears the form", async ({ page }) => {
    await open(page);
    const form: Form = { ...GOOD, memo: "March flour", address: "12 Mill Rd\nSpringfield, IL 62701", items: "Invoice 2291 | 1250.00" };
    await fill(page, form);

    await printAndAnswer(page, "no");
    await expect(page.locator("#formMsg")).toHaveText(NOT_RECORDED);
    await expect(page.locator("#formMsg")).toHaveClass("msg");
    expect((await storedDoc(page))?.checks ?? []).toEqual([]);
    await expect(page.locator("#cPayee")).toHaveValue("Acme Supply");
    await expect(page.locator("#cNo")).toHaveValue("1001");

    await page.click("#btnPrint");
    await expect(page.locator("#dlgTitle")).toHaveText("Did check 1001 print correctly?");
    await expect(page.locator("#dlgBody")).toHaveText(
      "$1,250.00 to Acme Supply. Recording it adds it to the register and moves to the next check number.",
    );
    const before = Date.now();
    await page.getByRole("button", { name: "Yes, record it" }).click();
    await expect(page.locator("#formMsg")).toHaveText("Check 1001 recorded. Next check is 1002.");
    await expect(page.locator("#formMsg")).toHaveClass("msg ok");

    const doc = await storedDoc(page);
    expect(doc.checks).toHaveLength(1);
    const { id, printedAt, ...rest } = doc.checks[0];
    expect(rest).toEqual({
      acctId: "a1", no: "1001", date: "2026-03-07", payee: "Acme Supply", amountCents: 125000, memo: "March flour",
      address: "12 Mill Rd\nSpringfield, IL 62701", itemsText: "Invoice 2291 | 1250.00", status: "printed",
    });
    expect(id).toMatch(/^[0-9a-z]+$/);
    expect(Date.parse(printedAt)).toBeGreaterThanOrEqual(before - 1000);
    expect(doc.accounts[0].nextNo).toBe(1002);
    for (const box of ["#cPayee", "#cAmount", "#cMemo", "#cAddr", "#cItems"]) await expect(page.locator(box)).toHaveValue("");
    await expect(page.locator("#cNo")).toHaveValue("1002");
    await expect(page.locator("#cDate")).toHaveValue(await todayInPage(page));
    await expect(page.locator("#cSavePayee")).toBeChecked();
    const sheets = await printed(page);
    expect(sheets).toHaveLength(2);
    expect(sheets[1]).toContain("Acme Supply");
    await expect(page.locator("#print-root")).toBeEmpty();

    // The question opens on the answer that records nothing: Enter alone records nothing.
    await fill(page, { ...GOOD, no: "1002", payee: "Second" });
    await page.click("#btnPrint");
    await expect(page.getByRole("button", { name: "No, don't record" })).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(page.locator("#formMsg")).toHaveText(NOT_RECORDED);
    expect((await storedDoc(page)).checks).toHaveLength(1);

    // A stale yes from the previous showing must not record an Escape.
    await fill(page, { ...GOOD, no: "1002", payee: "Second" });
    await printAndAnswer(page, "escape");
    await expect(page.locator("#formMsg")).toHaveText(NOT_RECORDED);
    expect((await storedDoc(page)).checks).toHaveLength(1);
    expect((await storedDoc(page)).accounts[0].nextNo).toBe(1002);
  });

  test("a second Print check before the answer neither prints again nor replaces the pending check", async ({ page }) => {
    await open(page);
    await fill(page, GOOD);
    await page.evaluate(() => {
      document.getElementById("btnPrint")!.click();
      const payee = document.getElementById("cPayee") as HTMLInputElement;
      payee.value = "Somebody Else";
      payee.dispatchEvent(new Event("input", { bubbles: true }));
      document.getElementById("btnPrint")!.click();
    });
    await expect(page.locator("#dlgBody")).toContainText("to Acme Supply.");
    await page.keyboard.press("Control+p");
    await page.getByRole("button", { name: "Yes, record it" }).click();
    await expect(page.locator("#formMsg")).toHaveText("Check 1001 recorded. Next check is 1002.");
    expect(await printed(page)).toHaveLength(1);
    const doc = await storedDoc(page);
    expect(doc.checks.map((r: { payee: string }) => r.payee)).toEqual(["Acme Supply"]);
    // Once answered, the next check prints again.
    await fill(page, { ...GOOD, no: "1002" });
    await printAndAnswer(page, "no");
    expect(await printed(page)).toHaveLength(2);
  });

  test("printing before the terms are accepted opens the terms instead", async ({ page }) => {
    await spyPrint(page);
    await openApp(page, { doc: docWith([BAKERY]) });
    await expect(page.locator("#termsDlg")).toBeVisible();
    // The form behind the modal terms cannot be typed into; the gate comes before validation,
    // so an incomplete draft shows no message either.
    await page.keyboard.press("Control+p");
    await expect(page.locator("#termsDlg")).toBeVisible();
    // The key is handled in its keydown; two frames later anything it started has been drawn.
    await page.evaluate(() => new Promise(requestAnimationFrame));
    await page.evaluate(() => new Promise(requestAnimationFrame));
    await expect(page.locator("#formMsg")).toHaveText("");
    expect(await printed(page)).toEqual([]);
    await page.locator("#termsCheck").check();
    await page.locator("#termsAccept").click();
    // A print let through the gate would have gone out before this one.
    await expectOnlySheet(page, "After The Terms");
  });
});

test.describe("recording", () => {
  test("a printed duplicate asks and is overwritten in place; a void duplicate adds a record without asking", async ({ page }) => {
    const checks = [
      { id: "r1", acctId: "a1", no: "1001", date: "2026-01-02", payee: "Old Payee", amountCents: 500, memo: "", address: "", itemsText: "", status: "printed", printedAt: "2026-01-02T00:00:00.000Z" },
      { id: "r2", acctId: "a1", no: "1002", date: "2026-01-03", payee: "Voided", amountCents: 700, memo: "", address: "", itemsText: "", status: "void", printedAt: "2026-01-03T00:00:00.000Z" },
      { id: "r3", acctId: "a1", no: "1003", date: "2026-01-04", payee: "Kept", amountCents: 900, memo: "", address: "", itemsText: "", status: "printed", printedAt: "2026-01-04T00:00:00.000Z" },
    ];
    await open(page, { ...BAKERY, nextNo: 1004 }, { checks });
    const question = page.locator("#askDlg");

    await fill(page, GOOD);
    await page.click("#btnPrint");
    expect(await answerQuestion(page, false)).toMatchObject({
      title: "Check 1001 is already in the register for Main Street Bakery. Print it again?", confirm: "Print Again", destructive: false,
    });
    expect(await printed(page)).toEqual([]);
    await expect(page.locator("#dlg")).toBeHidden();
    await expect(page.locator("#formMsg")).toHaveText("");

    // A print that went out despite Cancel would have printed, and left its question pending,
    // before this one: this press asks again, prints, and is the only sheet.
    await printAndAnswer(page, "yes", true);
    expect(await printed(page)).toHaveLength(1);
    let doc = await storedDoc(page);
    expect(doc.checks.map((r: { id: string; no: string; payee: string }) => [r.id, r.no, r.payee])).toEqual([
      ["r1", "1001", "Acme Supply"], ["r2", "1002", "Voided"], ["r3", "1003", "Kept"],
    ]);
    expect(doc.checks[0].printedAt).not.toBe("2026-01-02T00:00:00.000Z");
    expect(doc.checks[0].amountCents).toBe(125000);

    await fill(page, { ...GOOD, no: "1002", payee: "Reissued" });
    await printAndAnswer(page, "yes");
    await expect(question).toBeHidden();
    doc = await storedDoc(page);
    expect(doc.checks.map((r: { no: string; status: string; payee: string }) => [r.no, r.status, r.payee])).toEqual([
      ["1001", "printed", "Acme Supply"], ["1002", "void", "Voided"], ["1003", "printed", "Kept"], ["1002", "printed", "Reissued"],
    ]);
    expect(doc.accounts[0].nextNo).toBe(1004);
  });

  const numberCases: Array<[string, number, string, object[], string, number]> = [
    ["an old number leaves nextNo where it is", 1010, "1005", [], "Check 1005 recorded. Next check is 1010.", 1010],
    ["0042 is not a duplicate of 42 and counts as 42", 40, "0042", [
      { id: "r42", acctId: "a1", no: "42", date: "2026-01-02", payee: "Forty-two", amountCents: 4200, memo: "", address: "", itemsText: "", status: "printed", printedAt: "2026-01-02T00:00:00.000Z" },
    ], "Check 0042 recorded. Next check is 43.", 43],
  ];
  for (const [name, nextNo, no, checks, message, after] of numberCases) {
    test(`check numbers: ${name}`, async ({ page }) => {
      await open(page, { ...BAKERY, nextNo }, { checks });
      page.on("dialog", (d) => {
        throw new Error(`unexpected question: ${d.message()}`);
      });
      await fill(page, { ...GOOD, no });
      await printAndAnswer(page, "yes");
      await expect(page.locator("#formMsg")).toHaveText(message);
      await expect(page.locator("#cNo")).toHaveValue(String(after));
      const doc = await storedDoc(page);
      expect(doc.accounts[0].nextNo).toBe(after);
      expect(doc.checks.map((r: { no: string }) => r.no)).toEqual([...checks.map((r) => (r as { no: string }).no), no]);
    });
  }

  const slotCases: Array<[string, number, string, number, string]> = [
    ["three", 2, "Business standard, 3 per page, bottom position", 0, "Business standard, 3 per page, top position"],
    ["wallet", 0, "Personal wallet, 3 per page with side stubs, top position", 1, "Personal wallet, 3 per page with side stubs, middle position"],
    ["top", 1, "Business voucher, check on top", 1, "Business voucher, check on top"],
  ];
  for (const [layout, slot, captionBefore, slotAfter, captionAfter] of slotCases) {
    test(`the next sheet position on ${layout} with slot ${slot}`, async ({ page }) => {
      await open(page, { ...BAKERY, layout, slot });
      await expect(page.locator("#previewInfo")).toHaveText(captionBefore);
      await fill(page, GOOD);
      await printAndAnswer(page, "yes");
      expect((await storedDoc(page)).accounts[0].slot).toBe(slotAfter);
      await expect(page.locator("#previewInfo")).toHaveText(captionAfter);
    });
  }
});

test.describe("the form", () => {
  test("is a form that never submits: Enter in any field leaves the page and its contents as they are", async ({ page }) => {
    await open(page);
    await expect(page.locator("#tab-write form")).toHaveCount(1);
    await page.evaluate(() => ((window as unknown as { marker: number }).marker = 1));
    await page.fill("#cPayee", "Acme Supply");
    for (const id of ["cPayee", "cAmount", "cMemo", "cNo", "cDate"]) {
      await page.locator(`#${id}`).press("Enter");
    }
    await page.locator("#cAmount").fill("12");
    await page.locator("#cAmount").press("Enter");
    expect(await page.evaluate(() => (window as unknown as { marker?: number }).marker)).toBe(1);
    await expect(page.locator("#cPayee")).toHaveValue("Acme Supply");
    expect(new URL(page.url()).search).toBe("");
  });

  test("live texts: amount in words, reformatting on leaving, the next number when the box is empty", async ({ page }) => {
    await open(page);
    const words = page.locator("#cWords");
    const cases: Array<[string, string, string]> = [
      ["1250", "One Thousand Two Hundred Fifty and 00/100 dollars", "1,250.00"],
      ["$ 1,250.5", "One Thousand Two Hundred Fifty and 50/100 dollars", "1,250.50"],
      [".07", "Zero and 07/100 dollars", "0.07"],
      ["0", "", "0"],
      ["12abc", "", "12abc"],
      ["", "", ""],
    ];
    for (const [typed, shown, afterLeaving] of cases) {
      await page.fill("#cAmount", typed);
      await expect(words).toHaveText(shown);
      await page.locator("#cAmount").blur();
      await expect(page.locator("#cAmount")).toHaveValue(afterLeaving);
    }
    await page.fill("#cNo", "");
    await expect(page.locator("#tab-write .preview-wrap .sheet .cno")).toHaveText("1001");
    await page.fill("#cNo", "1234");
    await expect(page.locator("#tab-write .preview-wrap .sheet .cno")).toHaveText("1234");
  });

  test("account warnings on blank stock and the note on pre-printed stock", async ({ page }) => {
    const MISSING = "Blank checks need your bank's routing number and your account number for the line at the bottom. Add them under Accounts.";
    const CHECKSUM = "The routing number on this account doesn't pass the standard checksum. Double-check it under Accounts.";
    const accounts: Array<[object, string[], boolean]> = [
      [{ id: "w1", name: "No routing", stock: "blank", routing: "", acct: "12345678" }, [MISSING], false],
      [{ id: "w2", name: "Bad routing, no account", stock: "blank", routing: "123456789", acct: "" }, [MISSING, CHECKSUM], false],
      [{ id: "w3", name: "Bad routing", stock: "blank", routing: "123456789", acct: "12345678" }, [CHECKSUM], false],
      [{ id: "w4", name: "All good", stock: "blank", routing: "123456780", acct: "12345678" }, [], false],
      [{ id: "w5", name: "Pre-printed", stock: "preprinted", routing: "", acct: "" }, [], true],
    ];
    await spyPrint(page);
    await openApp(page, { accept: true, doc: docWith(accounts.map(([a]) => a)) });
    for (const [account, warnings, ghost] of accounts) {
      const { id, name } = account as { id: string; name: string };
      await test.step(name, async () => {
        await page.selectOption("#acctSelect", id);
        await expect(page.locator("#writeWarn .warn")).toHaveText(warnings);
        await expect(page.locator("#ghostNote")).toBeVisible({ visible: ghost });
      });
    }
  });

  test("Ctrl+P and meta+P print from any tab; with Shift or Alt the keys are left alone", async ({ page }) => {
    await open(page);
    const keyCases: Array<[string, boolean]> = [
      ["Control+p", true],
      ["Control+P", true],
      ["Meta+p", true],
      ["Control+Shift+P", false],
      ["Control+Alt+p", false],
    ];
    for (const [keys, taken] of keyCases) {
      await test.step(keys, async () => {
        await page.locator('.tabs [data-tab="register"]').click();
        await page.evaluate(() => (document.getElementById("formMsg")!.textContent = ""));
        await page.locator("#regSearch").focus();
        await page.keyboard.press(keys);
        expect(await page.evaluate(() => (window as unknown as { __keyPrevented: boolean }).__keyPrevented)).toBe(taken);
        await expect(page.locator("#tab-write")).toHaveClass(taken ? "tab on" : "tab");
        await expect(page.locator("#formMsg")).toHaveText(taken ? "Enter who the check is payable to." : "");
      });
    }
  });

  test("Clear form empties the boxes, offers the next number and today, keeps the save-payee box", async ({ page }) => {
    await open(page, { ...BAKERY, nextNo: 2001 });
    await fill(page, { ...GOOD, memo: "m", address: "a", items: "i | 1" });
    await page.locator("#cSavePayee").uncheck();
    await page.click("#btnPrint");
    await page.getByRole("button", { name: "No, don't record" }).click();
    await page.click("#btnClear");
    for (const box of ["#cPayee", "#cAmount", "#cMemo", "#cAddr", "#cItems"]) await expect(page.locator(box)).toHaveValue("");
    await expect(page.locator("#cNo")).toHaveValue("2001");
    await expect(page.locator("#cDate")).toHaveValue(await todayInPage(page));
    await expect(page.locator("#formMsg")).toHaveText("");
    await expect(page.locator("#cSavePayee")).not.toBeChecked();
    await expect(page.locator("#cWords")).toHaveText("");
  });
});

test("at the window's opening size the form's message comes on screen when a print from the keyboard is refused", async ({ page }) => {
  await page.setViewportSize({ width: 1180, height: 820 });
  await open(page);
  // Ctrl+P from the top of the form: the message line is far below, under the form.
  await page.locator("#cPayee").focus();
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.keyboard.press("Control+p");
  await expect(page.locator("#formMsg")).toHaveText("Enter who the check is payable to.");
  await expect(page.locator("#formMsg")).toBeInViewport({ ratio: 1 });
  // A refusal is read out at once.
  await expect(page.locator("#formMsg")).toHaveAttribute("role", "alert");
});
