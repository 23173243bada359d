// The window at the size it opens at and at its smallest, in the program's own WebKit: no text
// cut off on any tab, the preview beside the form, and the Write tab's buttons where they were
// while a long payee and amount are typed key by key and a refusal appears. The screenshots are
// kept under .test-out/app-layout for a person to look at.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { expect, test } from "./fixture";
import { READY_TO_PRINT, pennaloftWindows, repoRoot, visibleWindows, waitFor, windowTitled, viewScreenshot } from "./harness";
import { overflowsInPage } from "../text-fit";

const OUT = path.join(repoRoot, ".test-out/app-layout");

test.use({ saved: READY_TO_PRINT });

test.beforeAll(() => {
  mkdirSync(OUT, { recursive: true });
});

/** The whole window as the X server shows it, not only the page inside. */
async function windowShot(driver: WebDriver, name: string): Promise<void> {
  // Asking for the page's own image first waits until what was changed has been drawn.
  await viewScreenshot(driver);
  execFileSync("import", ["-window", pennaloftWindows()[0]!, path.join(OUT, name)]);
}

/** Sets the window's size the way a window manager would and waits until the page has it. */
async function sizeWindow(driver: WebDriver, width: number, height: number): Promise<void> {
  execFileSync("xdotool", ["windowsize", pennaloftWindows()[0]!, String(width), String(height)]);
  let seen: unknown;
  await driver.wait(async () => {
    seen = await driver.executeScript("return [innerWidth, innerHeight]");
    return JSON.stringify(seen) === JSON.stringify([width, height]);
  }, 20_000).catch(() => {
    throw new Error(`the page did not take the window's ${width} × ${height}: it is ${JSON.stringify(seen)}`);
  });
}

/** Types text into the window with the X server's own key presses, as a keyboard does. */
async function typeKeys(text: string): Promise<void> {
  const id = pennaloftWindows()[0]!;
  execFileSync("xdotool", ["windowfocus", "--sync", id], { stdio: "ignore" });
  execFileSync("xdotool", ["type", "--window", id, "--delay", "15", text]);
}

const buttons = (driver: WebDriver) => driver.executeScript(`
  return [...document.querySelectorAll("#tab-write .actions button")].map((b) => {
    const r = b.getBoundingClientRect();
    return [b.id, Math.round(r.x + scrollX), Math.round(r.y + scrollY), Math.round(r.width), Math.round(r.height)];
  });`);

test("at 1180 × 820 and at the smallest window nothing is cut off, the preview is beside the form, and the Write buttons stay put while typing", async ({ app: { driver } }) => {
  await waitFor(() => pennaloftWindows().length > 0, 20_000, "no window");
  for (const [width, height] of [[1180, 820], [900, 640]] as const) {
    await sizeWindow(driver, width, height);
    const size = `${width}x${height}`;
    await driver.executeScript(`document.querySelector('[data-tab="write"]').click()`);
    await driver.executeScript("return document.fonts.ready.then(() => true)");

    for (const tab of ["write", "register", "accounts", "design", "layout", "settings"]) {
      await driver.executeScript(`document.querySelector('[data-tab="${tab}"]').click()`);
      expect.soft(await driver.executeScript(`return (${overflowsInPage})()`), `${tab} at ${size}`).toEqual([]);
      if (tab !== "write") await windowShot(driver, `${size}-${tab}.png`);
    }
    await driver.executeScript(`document.querySelector('[data-tab="write"]').click()`);
    const beside = (await driver.executeScript(`
      const form = document.querySelector("#tab-write .write-form").getBoundingClientRect();
      const preview = document.querySelector("#tab-write .preview-wrap").getBoundingClientRect();
      return preview.left >= form.right && preview.top < form.top + 80 && preview.right <= innerWidth && preview.width > 300;`)) as boolean;
    expect(beside, `the preview beside the form at ${size}`).toBe(true);
    await windowShot(driver, `${size}-write-0-empty.png`);

    // Typed key by key as a user types, with the buttons measured after every part.
    const start = await buttons(driver);
    // Each part goes after what the box holds, or over it.
    const parts: Array<[string, string, "after" | "over"]> = [
      ["cPayee", "Northwind Traders ", "after"], ["cPayee", "Cooperative Association ", "after"], ["cPayee", "of the Pacific Northwest", "after"],
      // The longest amount in words a check carries, then one no check carries.
      ["cAmount", "7777", "after"], ["cAmount", "77777.77", "after"], ["cAmount", "1000000000000", "over"],
    ];
    for (const [i, [id, text, where]] of parts.entries()) {
      await driver.executeScript(`const box = document.getElementById("${id}"); box.focus();
        if ("${where}" === "over") box.select(); else box.setSelectionRange(box.value.length, box.value.length);`);
      await typeKeys(text);
      await driver.wait(async () => (await driver.executeScript(`return document.getElementById("${id}").value`) as string).endsWith(text), 10_000);
      expect(await buttons(driver), `after typing ${JSON.stringify(text)} at ${size}`).toEqual(start);
      await windowShot(driver, `${size}-write-${i + 1}-${id}.png`);
    }
    expect(await driver.executeScript(`return document.getElementById("cWords").textContent`)).toBe("That amount is too large for one check.");
    await driver.executeScript(`document.getElementById("btnPrint").click()`);
    await driver.wait(async () => (await driver.executeScript(`return document.getElementById("formMsg").textContent`)) !== "", 10_000);
    expect(await buttons(driver), `after the refusal at ${size}`).toEqual(start);
    await windowShot(driver, `${size}-write-${parts.length + 1}-refused.png`);
    await driver.executeScript(`document.getElementById("btnClear").click(); scrollTo(0, 0);`);
  }
});

test("the File menu in the window: the arrows move a filled highlight, each item shows its key, and the keys work", async ({ app: { driver } }) => {
  await waitFor(() => pennaloftWindows().length > 0, 20_000, "no window");
  const main = pennaloftWindows()[0]!;
  const press = (...keys: string[]) => {
    execFileSync("xdotool", ["windowfocus", "--sync", main], { stdio: "ignore" });
    execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);
  };
  await driver.executeScript(`document.getElementById("btnFile").focus()`);
  press("Down", "Down");
  const lit = () => driver.executeScript(`return [...document.querySelectorAll("#filePop [role=menuitem]")]
    .filter((b) => getComputedStyle(b).backgroundColor !== "rgba(0, 0, 0, 0)").map((b) => b.id)`);
  await driver.wait(async () => JSON.stringify(await lit()) === '["menuImport"]', 10_000, "the second item is not the one highlighted");
  await windowShot(driver, "file-menu-second-item.png");
  press("Down", "Down");
  await driver.wait(async () => JSON.stringify(await lit()) === '["menuAbout"]', 10_000, "the highlight did not follow the arrows");
  expect(await driver.executeScript(`return [...document.querySelectorAll("#filePop kbd")].map((k) => k.textContent)`))
    .toEqual(["Shift+Ctrl+S", "Ctrl+O", "Ctrl+I"]);
  await windowShot(driver, "file-menu-about.png");
  press("Escape");
  // The keys do in the window what their items do: Shift+Ctrl+S asks how to export the backup,
  // Ctrl+I opens the payments file chooser.
  await driver.executeScript(`document.getElementById("cMemo").focus()`);
  press("shift+ctrl+s");
  await driver.wait(async () => driver.executeScript(`return document.getElementById("bkSealDlg").open`), 10_000,
    "Shift+Ctrl+S did not start the backup's export");
  press("Escape");
  await driver.wait(async () => driver.executeScript(`return !document.getElementById("bkSealDlg").open`), 10_000);
  await driver.executeScript(`document.getElementById("cMemo").focus()`);
  press("ctrl+i");
  const chooser = await windowTitled("Import payments");
  execFileSync("xdotool", ["key", "--window", chooser, "Escape"]);
  await waitFor(() => visibleWindows("Import payments").length === 0, 20_000, "the file chooser stayed open");
});
