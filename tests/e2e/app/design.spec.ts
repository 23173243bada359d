// The Design tab in the real program: a logo, a changed label, a "Void after 90 days" line at the
// check's top right and a font file of the user's, set up through WebKit's own controls, then a
// check printed to PDF by a second start over the same data. The screenshots and the page image
// of the PDF are kept under .test-out/app-design for a person to look at.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { freshHome, pdfReadable, repoRoot, startApp, stateFile, testProgram, waitFor, type App, runUntil, viewScreenshot } from "./harness";

const OUT = path.join(repoRoot, ".test-out/app-design");

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
  mkdirSync(OUT, { recursive: true });
});

let app: App | undefined;
test.afterEach(async () => {
  await app?.stop();
  app = undefined;
});


test("logo, wording, a text line and a font file set on the Design tab print on the check", async () => {
  const home = freshHome();
  const logo = path.join(home, "logo.png");
  const font = path.join(home, "Brand Serif.woff2");
  writeFileSync(logo, readFileSync(path.join(repoRoot, "icons/128x128@2x.png")));
  writeFileSync(font, readFileSync(path.join(repoRoot, "dist/fonts/playfair-display-latin-400-normal.woff2")));

  app = await startApp({ home });
  const { driver } = app;
  const { By } = await import("selenium-webdriver");
  await driver.wait(async () => driver.executeScript(`return document.getElementById("termsDlg").open`), 10_000);
  // Typing as the dispatcher sees it: the value, then an input event.
  await driver.executeScript(`
    document.getElementById("termsCheck").click();
    document.getElementById("termsAccept").click();
    window.typeInto = (selector, value) => {
      const el = document.querySelector(selector);
      if (el.type === "checkbox") el.checked = value; else el.value = value;
      el.dispatchEvent(new Event("input", { bubbles: true }));
    };
    typeInto('#tab-accounts [data-a="name"]', "Harbor Studio");
    typeInto('#tab-accounts [data-a="addr1"]', "12 Quay Street");
    typeInto('#tab-accounts [data-a="bankName"]', "First Harbor Bank");
    typeInto('#tab-accounts [data-a="routing"]', "011000015");
    typeInto('#tab-accounts [data-a="acct"]', "123456789");
    typeInto('#tab-layout [data-a="stock"]', "blank");
    document.querySelector('[data-tab="design"]').click();`);

  await driver.findElement(By.id("logoFile")).sendKeys(logo);
  await driver.wait(async () => driver.executeScript(`return !document.getElementById("logoThumb").hidden`), 10_000, "no logo thumbnail");
  await driver.findElement(By.id("fontFile")).sendKeys(font);
  await driver.wait(async () => driver.executeScript(`return document.querySelectorAll("#fontList .fontrow").length === 1`), 10_000, "no font row");
  await driver.executeScript(`
    typeInto('[data-lbl="date"]', "ISSUED");
    document.getElementById("btnAddText").click();
    const box = '#textList .tl:last-child ';
    typeInto(box + '[data-t="text"]', "Void after 90 days");
    typeInto(box + '[data-t="align"]', "right");
    typeInto(box + '[data-t="x"]', "8.05");
    typeInto(box + '[data-t="y"]', "0.08");
    typeInto(box + '[data-t="bold"]', true);
    typeInto(box + '[data-t="color"]', "#a23b2a");
    const choice = document.querySelector('select[data-a="valueFont"] option:last-child').value;
    typeInto('select[data-a="valueFont"]', choice);
    typeInto('#cPayee', "Northwind Traders");
    typeInto('#cAmount', "1234.56");
    typeInto('#cMemo', "Invoice 42");`);
  writeFileSync(path.join(OUT, "design-tab.png"), await viewScreenshot(driver), "base64");

  await waitFor(() => existsSync(stateFile(home)) && JSON.parse(readFileSync(stateFile(home), "utf8")).accounts[0].texts.length === 1, 10_000, "the state file did not take the line");
  const stored = JSON.parse(readFileSync(stateFile(home), "utf8"));
  const a = stored.accounts[0];
  expect(a.logo).toMatch(/^data:image\/png;base64,/);
  expect([a.printLogo, a.labels.date, a.fieldsBy.biz.company.x]).toEqual([true, "ISSUED", 1.65]);
  expect(a.texts[0]).toMatchObject({ text: "Void after 90 days", align: "right", x: 8.05, y: 0.08, bold: true });
  expect(stored.fonts.map((f: { name: string }) => f.name)).toEqual(["Brand Serif"]);
  expect(a.valueFont).toBe(`custom:${stored.fonts[0].id}`);
  await app.stop();
  app = undefined;

  // WebKit ignores window.print() under WebDriver: a second start prints into a PDF.
  const pdf = path.join(home, "check.pdf");
  const script = path.join(home, "print.js");
  writeFileSync(
    script,
    `(() => {
      const set = (id, value) => {
        const el = document.getElementById(id);
        el.value = value;
        el.dispatchEvent(new Event("input", { bubbles: true }));
      };
      // The user's font is registered after start-up; print once it has loaded.
      const ready = () => [...document.fonts].some((f) => f.family.replace(/"/g, "").startsWith("SVF_") && f.status === "loaded");
      const go = () => {
        if (!ready()) return setTimeout(go, 100);
        set("cPayee", "Northwind Traders");
        set("cAmount", "1234.56");
        set("cMemo", "Invoice 42");
        document.getElementById("btnPrint").click();
      };
      go();
    })();`,
  );
  await runUntil(home, [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`], () => pdfReadable(pdf), "nothing was printed");

  // The filled-in values are set in the user's font, embedded in the PDF under its own name.
  expect(execFileSync("pdffonts", [pdf], { encoding: "utf8" })).toMatch(/PlayfairDisplay/);
  const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
  for (const part of ["Void after 90 days", "ISSUED", "Northwind Traders", "Invoice 42", "Harbor Studio"]) expect(text).toContain(part);
  execFileSync("pdftoppm", ["-r", "96", "-png", "-f", "1", "-l", "1", pdf, path.join(OUT, "printed")]);

  // The logo's dark pixels sit where it was placed: 0.45 in across, 0.25 in down, 0.6 in high.
  const pgm = execFileSync("pdftoppm", ["-r", "96", "-gray", "-f", "1", "-l", "1", pdf]);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.toString("latin1", 0, 40))!;
  const width = Number(header[1]);
  const dark = (x0: number, y0: number, x1: number, y1: number) => {
    let n = 0;
    for (let y = Math.round(y0 * 96); y < Math.round(y1 * 96); y++)
      for (let x = Math.round(x0 * 96); x < Math.round(x1 * 96); x++) if (pgm[header[0].length + y * width + x]! < 160) n++;
    return n;
  };
  expect(dark(0.45, 0.25, 1.05, 0.85)).toBeGreaterThan(200);
  // The text line ends at 8.05 in: its ink is at the top right, none past its end.
  expect(dark(6.5, 0.08, 8.05, 0.3)).toBeGreaterThan(50);
  expect(dark(8.08, 0.0, 8.5, 0.3)).toBe(0);
});
