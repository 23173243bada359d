// Backup export and import through the page: the file a user gets, and what importing it does.
import type { Page } from "@playwright/test";
import { readFileSync } from "node:fs";
import { ACCEPTED_PREFS, docWith, expect, openApp, storedDoc, test, answerDialogs } from "../fixtures";

const SOURCE = docWith(
  [
    { id: "a1", name: "Harbor Studio", acct: "12345678", logo: "data:image/png;base64,iVBORw0KGgo=" },
    { id: "a2", name: "Side Ünïcode" },
  ],
  {
    checks: [{ id: "c1", acctId: "a1", no: "1001", date: "2026-03-07", payee: "Acme", amountCents: 1250, memo: "", address: "", itemsText: "", status: "printed", printedAt: "2026-03-07T10:00:00.000Z" }],
    payees: [{ name: "Acme", address: "1 Road" }],
    fonts: [{ id: "f1", name: "Mine", data: "data:font/ttf;base64,AAAA" }],
    micrMap: { t: "T", o: "O" },
  },
);

/** Answers the question before a replacement with its action or Cancel, and returns what it said. */
async function answerReplace(page: Page, answer: "Replace Everything" | "Cancel"): Promise<string[]> {
  const dialog = page.locator("#askDlg");
  await expect(dialog).toBeVisible();
  const said = [await dialog.locator("h2").innerText(), ...(await dialog.locator("#askBody p").allInnerTexts())];
  await dialog.getByRole("button", { name: answer, exact: true }).click();
  await expect(dialog).toBeHidden();
  return said;
}

test("File > Export backup gives the whole document, one space per level", async ({ page }) => {
  await openApp(page, { doc: SOURCE, accept: true });
  await page.locator("#btnFile").click();
  const [file] = await Promise.all([page.waitForEvent("download"), page.locator("#menuExport").click()]);
  const today = await page.evaluate(() => new Date().toLocaleDateString("en-CA"));
  expect(file.suggestedFilename()).toBe(`pennaloft-backup_${today}.json`);
  const text = readFileSync((await file.path())!, "utf8");
  expect(text).toBe(JSON.stringify(JSON.parse(text), null, 1));
  expect(text).toContain('\n "accounts": [\n  {\n   "id": "a1",');
  expect(text).toContain("Side Ünïcode");
  expect(JSON.parse(text).micrMap).toEqual({ t: "T", o: "O" });
});

test("importing a backup replaces everything but this computer's preferences", async ({ page }) => {
  // The exported file of one computer, imported on another that has its own account.
  const backup = JSON.stringify({ ...SOURCE, prefs: { showTutorial: true, terms: null } }, null, 1);
  const here = docWith([{ id: "z9", name: "This computer" }], { prefs: { ...ACCEPTED_PREFS, showTutorial: false } });
  await openApp(page, { doc: here, accept: true });
  const seen = answerDialogs(page);
  await page.locator('.tabs [data-tab="register"]').click();
  const file = { name: "pennaloft-backup_2026-03-07.json", mimeType: "application/json", buffer: Buffer.from(backup) };
  await page.locator("#restoreFile").setInputFiles(file);
  // Cancel is where the focus starts: a reflexive Enter replaces nothing.
  await expect(page.locator("#askCancel")).toBeFocused();
  expect(await answerReplace(page, "Replace Everything")).toEqual([
    "Replace everything in Pennaloft with this backup?",
    "This backup holds 2 accounts (Harbor Studio, Side Ünïcode), 1 recorded check, the newest check 1001 dated 03/07/2026.",
    "It replaces what Pennaloft holds now: 1 account (This computer) and no recorded checks.",
    "What Pennaloft holds now is not kept anywhere else: use File > Export backup first if you may need it.",
  ]);
  await expect.poll(() => seen).toEqual(["Backup restored."]);
  await expect(page.locator("#acctSelect option")).toHaveText(["Harbor Studio", "Side Ünïcode"]);
  await expect(page.locator("#regTable tbody tr")).toHaveCount(1);
  const doc = await storedDoc(page);
  expect(doc.prefs).toEqual({ ...ACCEPTED_PREFS, showTutorial: false });
  expect(doc.payees).toEqual(SOURCE.payees);
  expect(doc.fonts).toEqual(SOURCE.fonts);
  expect(doc.micrMap).toEqual({ t: "T", o: "O" });
  // The picker was cleared: the same file again runs the import again.
  await page.locator("#restoreFile").setInputFiles(file);
  await answerReplace(page, "Replace Everything");
  await expect.poll(() => seen.length).toBe(2);
});

test("a file that is not a backup, or a refused question, changes nothing", async ({ page }) => {
  await openApp(page, { doc: SOURCE, accept: true });
  const before = JSON.stringify(await storedDoc(page));
  const seen = answerDialogs(page, false);
  await page.locator('.tabs [data-tab="register"]').click();
  for (const [name, text] of [["list.json", "[1]"], ["empty.json", "{}"], ["none.json", '{"accounts":[]}'], ["notes.json", "Dear diary"]]) {
    await page.locator("#restoreFile").setInputFiles({ name: name!, mimeType: "application/json", buffer: Buffer.from(text!) });
    await expect.poll(() => seen.at(-1)).toBe("That file isn't a Pennaloft backup.");
    seen.length = 0;
  }
  await page.locator("#restoreFile").setInputFiles({ name: "other.pennaloft", mimeType: "", buffer: Buffer.from(JSON.stringify(docWith([{ id: "n", name: "New" }]))) });
  expect((await answerReplace(page, "Cancel"))[0]).toBe("Replace everything in Pennaloft with this backup?");
  expect(seen).toEqual([]);
  await expect(page.locator("#acctSelect option")).toHaveText(["Harbor Studio", "Side Ünïcode"]);
  expect(JSON.stringify(await storedDoc(page))).toBe(before);
});

test("a plain browser offers no passphrase, and says that an encrypted backup needs the desktop program", async ({ page }) => {
  await openApp(page, { doc: SOURCE, accept: true });
  const before = JSON.stringify(await storedDoc(page));
  // Only the host can seal a backup: Export gives the plain file at once, no passphrase asked.
  await page.locator("#btnFile").click();
  await Promise.all([page.waitForEvent("download"), page.locator("#menuExport").click()]);
  await expect(page.locator("#bkSealDlg")).not.toBeVisible();

  const seen = answerDialogs(page);
  await page.locator('.tabs [data-tab="register"]').click();
  // The container's magic, then bytes only the host could open.
  const sealed = Buffer.concat([Buffer.from("\x89PENLOFT\r\n\x1a\n", "latin1"), Buffer.from([1, 2]), Buffer.alloc(120, 7)]);
  await page.locator("#restoreFile").setInputFiles({ name: "pennaloft-backup.pennaloft", mimeType: "", buffer: sealed });
  await expect.poll(() => seen).toEqual([
    "This backup is encrypted. Only the Pennaloft desktop program can open it, with the backup's passphrase.",
  ]);
  await expect(page.locator("#bkOpenDlg")).not.toBeVisible();
  expect(JSON.stringify(await storedDoc(page))).toBe(before);
});

test("images and fonts of a backup whose base64 is damaged are left out, and the user is told", async ({ page }) => {
  const png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  const damaged = docWith([{ id: "a1", name: "Harbor Studio", logo: png, signature: "data:image/png;base64,iVBOR*w0KGgo=" }], {
    fonts: [{ id: "f1", name: "Cut Sans", data: "data:font/ttf;base64,AAEAAAAL$" }],
  });
  await openApp(page, { doc: docWith([{ id: "z9", name: "This computer" }]), accept: true });
  const seen = answerDialogs(page);
  await page.locator('.tabs [data-tab="register"]').click();
  await page.locator("#restoreFile").setInputFiles({ name: "b.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(damaged)) });
  await answerReplace(page, "Replace Everything");
  await expect.poll(() => seen.length).toBe(1);
  expect(seen[0]).toBe(
    "Backup restored. Some of its images or fonts were damaged and couldn't be read, so they were left out: " +
      "the signature of Harbor Studio, the font file Cut Sans.",
  );
  const doc = await storedDoc(page);
  const account = (doc.accounts as Array<Record<string, unknown>>)[0]!;
  expect([account.logo, account.signature, doc.fonts]).toEqual([png, null, []]);
});

// Damaged files: each must end in a page that draws its preview and prints a check.
test.describe("damaged backups and state files", () => {
  const deepList = (depth: number) => "[".repeat(depth) + "]".repeat(depth);
  const account = (fields: object) => JSON.stringify({ accounts: [{ id: "a1", name: "Damaged", ...fields }], activeId: "a1" });
  const NOT_DATA = ["http://127.0.0.1:9/logo.png", "//127.0.0.1:9/logo.png", "javascript:alert(1)", "blob:null/1", "/index.html", "data:text/html,<b>x</b>"];

  const cases: Array<[string, string, "restored" | "refused"]> = [
    ["text holding an object", '{"accounts":[{"id":"a","name":{"toString":0}}]}', "restored"],
    ["text holding a deep list", account({ bankName: JSON.parse(deepList(10)), addr1: [1, [2]] }), "restored"],
    ["a list 200,000 deep", `{"accounts":[{"id":"a","name":${deepList(200_000)}}]}`, "refused"],
    ...NOT_DATA.map((url): [string, string, "restored"] => [`logo and signature ${url}`, account({ logo: url, printLogo: true, signature: url, printSig: true }), "restored"]),
    ["wording, text lines and positions holding objects", account({
      labels: { payTo: { toString: 0 }, memo: [[]] }, texts: [{ id: "t", text: { toString: 0 }, align: {}, font: [] }, { id: "u", text: "Hi", size: {}, color: {} }],
      fieldsBy: { biz: { payee: { x: {}, y: 1 }, memo: 4 } }, custom: { W: {} }, logoPos: { h: [] }, fontPt: "big", tops: { top: [{}] },
    }), "restored"],
    ["checks, payees and fonts holding objects", JSON.stringify({
      accounts: [{ id: "a1", name: "Damaged" }], activeId: { a: 1 },
      checks: [{ id: {}, acctId: "a1", no: [1], payee: { toString: 0 }, amountCents: {}, date: [], status: {}, printedAt: {} }],
      payees: [{ name: { toString: 0 }, address: [] }], fonts: [{ id: "f", name: {}, data: "http://127.0.0.1:9/f.woff2" }],
      micrFont: { name: "M", data: "javascript:1" }, micrMap: { t: {}, o: [] },
    }), "restored"],
  ];

  async function printsACheck(page: Page): Promise<void> {
    await page.locator('.tabs [data-tab="write"]').click();
    await page.fill("#cNo", "5001");
    await page.fill("#cPayee", "Acme Supply");
    await page.fill("#cAmount", "12.50");
    await expect(page.locator("#tab-write .preview-wrap .sheet").first()).toContainText("Acme Supply");
    await page.click("#btnPrint");
    await page.locator("#dlg").getByRole("button", { name: "Yes, record it" }).click();
    await expect(page.locator("#formMsg")).toHaveText(/^Check 5001 recorded\./);
    expect((await storedDoc(page)).checks.some((c: { no: string }) => c.no === "5001")).toBe(true);
  }

  for (const [name, text, outcome] of cases) {
    test(`importing ${name}`, async ({ page }) => {
      await openApp(page, { doc: SOURCE, accept: true });
      const before = JSON.stringify(await storedDoc(page));
      const seen = answerDialogs(page);
      await page.locator('.tabs [data-tab="register"]').click();
      await page.locator("#restoreFile").setInputFiles({ name: "damaged.json", mimeType: "application/json", buffer: Buffer.from(text) });
      if (outcome === "refused") {
        await expect.poll(() => seen).toEqual(["That file isn't a Pennaloft backup."]);
        expect(JSON.stringify(await storedDoc(page))).toBe(before);
      } else {
        await answerReplace(page, "Replace Everything");
        await expect.poll(() => seen).toEqual(["Backup restored."]);
        const stored = JSON.stringify(await storedDoc(page));
        expect(stored).not.toContain("toString");
        for (const url of NOT_DATA) expect(stored).not.toContain(url);
      }
      await printsACheck(page);
    });
  }

  test("a state file read at start is repaired, or kept aside when it cannot be shown", async ({ page }) => {
    const seen = answerDialogs(page);
    const prefs = { prefs: { showTutorial: false, terms: { v: 1, at: "2026-01-02T03:04:05.000Z" } } };
    const repaired = JSON.stringify({ ...JSON.parse(account({ name: { toString: 0 }, logo: "http://127.0.0.1:9/l.png" })), ...prefs });
    await openApp(page, { raw: repaired });
    await expect(page.locator("#acctSelect option")).toHaveText(["New account"]);
    await printsACheck(page);
    expect(seen).toEqual([]);

    const deep = `{"accounts":[{"id":"a","name":"Deep"}],"prefs":${JSON.stringify(prefs.prefs)},"x":${deepList(200_000)}}`;
    await openApp(page, { raw: deep });
    // Nothing of it could be read, preferences included: the terms are asked again.
    await page.locator("#termsCheck").check();
    await page.locator("#termsAccept").click();
    await printsACheck(page);
    // The first save kept the unreadable text aside under its own key, whole.
    await expect.poll(() => seen.length).toBe(1);
    expect(seen[0]).toMatch(/^Pennaloft couldn't read the data it had saved/);
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes(".unreadable-")).map((k) => localStorage.getItem(k)));
    expect(kept).toEqual([deep]);
  });
});
