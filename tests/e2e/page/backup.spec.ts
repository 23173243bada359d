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
  await expect.poll(() => seen.length).toBe(2);
  expect(seen).toEqual(["Replace everything in Pennaloft with this backup?", "Backup restored."]);
  await expect(page.locator("#acctSelect option")).toHaveText(["Harbor Studio", "Side Ünïcode"]);
  await expect(page.locator("#regTable tbody tr")).toHaveCount(1);
  const doc = await storedDoc(page);
  expect(doc.prefs).toEqual({ ...ACCEPTED_PREFS, showTutorial: false });
  expect(doc.payees).toEqual(SOURCE.payees);
  expect(doc.fonts).toEqual(SOURCE.fonts);
  expect(doc.micrMap).toEqual({ t: "T", o: "O" });
  // The picker was cleared: the same file again runs the import again.
  await page.locator("#restoreFile").setInputFiles(file);
  await expect.poll(() => seen.length).toBe(4);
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
  await expect.poll(() => seen).toEqual(["Replace everything in Pennaloft with this backup?"]);
  await expect(page.locator("#acctSelect option")).toHaveText(["Harbor Studio", "Side Ünïcode"]);
  expect(JSON.stringify(await storedDoc(page))).toBe(before);
});
