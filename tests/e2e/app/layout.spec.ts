// The Layout & alignment tab's file uploads in the real program: a MICR font file chosen through
// WebKit's own file input reaches the page, is registered and lands in the state file.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "./fixture";
import { repoRoot } from "./harness";

test.use({ acceptingTerms: true });

test("a MICR font chosen in the file input is used and saved under its name", async ({ app: { driver }, home }) => {
  const font = path.join(home, "bank-micr.woff2");
  writeFileSync(font, readFileSync(path.join(repoRoot, "dist/fonts/roboto-mono-latin-400-normal.woff2")));
  await driver.executeScript(`
    document.querySelector('[data-tab="layout"]').click();
    const stock = document.querySelector('#tab-layout select[data-a="stock"]');
    stock.value = "blank";
    stock.dispatchEvent(new Event("input", { bubbles: true }));`);

  // WebDriver's file upload sets the input's files as a user's choice does and fires its change.
  const { By } = await import("selenium-webdriver");
  await driver.findElement(By.id("micrFile")).sendKeys(font);
  await driver.wait(
    async () => (await driver.executeScript(`return document.getElementById("micrStatus").textContent`)) === "Using bank-micr.woff2.",
    10_000,
    "the MICR status did not name the uploaded font",
  );
  const stateFile = path.join(home, "data", "Pennaloft", "pennaloft.json");
  await driver.wait(
    async () => existsSync(stateFile) && JSON.parse(readFileSync(stateFile, "utf8")).micrFont?.name === "bank-micr.woff2",
    10_000,
    "the state file did not take the font",
  );
  const stored = JSON.parse(readFileSync(stateFile, "utf8"));
  expect(stored.micrFont.data).toMatch(/^data:/);
  expect(await driver.executeScript(`return document.fonts.check('12pt "SVMICR"')`)).toBe(true);
});
