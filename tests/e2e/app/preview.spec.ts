// The preview and the tour in the real program: the tour seen at first start after the terms,
// then the payee dragged on the Write tab's preview with the X server's own pointer (xdotool)
// and its new place read in the Layout tab's field table and the state file. The screenshots
// are kept under .test-out/app-preview for a person to look at.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { expect, test } from "./fixture";
import { pennaloftWindows, repoRoot, stateFile, viewScreenshot } from "./harness";

const OUT = path.join(repoRoot, ".test-out/app-preview");

test.beforeAll(() => {
  mkdirSync(OUT, { recursive: true });
});

async function screenshot(driver: WebDriver, name: string): Promise<void> {
  writeFileSync(path.join(OUT, name), await viewScreenshot(driver, { afterChange: true }), "base64");
}

function xdotool(...args: string[]): string {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

test.use({ acceptingTerms: true });

test("the tour at first start, then the payee dragged with the pointer lands in the field table", async ({ app: { driver }, home }) => {
  await driver.wait(
    async () => driver.executeScript(`return !document.getElementById("tutCard").hidden && document.getElementById("tutStep").textContent`),
    10_000, "no tour after the terms",
  );
  expect(await driver.executeScript(`return [document.getElementById("tutStep").textContent, document.getElementById("tutNext").textContent]`))
    .toEqual(["Step 1 of 9", "Start tour"]);
  await screenshot(driver, "tour-step-1.png");
  await driver.executeScript(`document.getElementById("tutNext").click()`);
  expect(await driver.executeScript(`return document.querySelector(".tut-hl") === document.querySelector("#tab-accounts .panel")`)).toBe(true);
  await screenshot(driver, "tour-step-2.png");
  await driver.executeScript(`for (let i = 0; i < 8; i++) document.getElementById("tutNext").click();`);
  expect(await driver.executeScript(`return document.getElementById("tutCard").hidden`)).toBe(true);

  await driver.executeScript(`
    const payee = document.getElementById("cPayee");
    payee.value = "Northwind Traders";
    payee.dispatchEvent(new Event("input", { bubbles: true }));
    window.lastPointer = null;
    addEventListener("pointermove", (e) => { window.lastPointer = [e.clientX, e.clientY]; }, true);`);

  // Where the page's CSS pixels sit on the X screen: move the real pointer and see where the page saw it.
  const id = pennaloftWindows()[0]!;
  const geometry = Object.fromEntries(xdotool("getwindowgeometry", "--shell", id).split("\n").map((l) => l.split("=")));
  const probe = [Number(geometry.X) + 300, Number(geometry.Y) + 400];
  // The pointer moves by a pixel each time, so every move is one the page can see.
  let seen: [number, number] | null = null;
  let attempt = 0;
  await driver.wait(async () => {
    attempt++;
    xdotool("mousemove", String(probe[0]! + (attempt % 2)), String(probe[1]));
    const at: [number, number] | null = await driver.executeScript("return window.lastPointer");
    if (at) seen = [at[0] - (attempt % 2), at[1]];
    return seen !== null;
  }, 20_000, "the page never saw the pointer");
  const offset = [probe[0]! - seen![0], probe[1]! - seen![1]];

  const before = (await driver.executeScript(`
    const wrap = document.querySelector("#tab-write .preview-wrap");
    const r = document.querySelector('#tab-write .sheet [data-drag="field:payee"]').getBoundingClientRect();
    return {
      cx: r.left + r.width / 2, cy: r.top + r.height / 2, width: wrap.clientWidth,
      x: Number(document.querySelector('[data-fx="payee"][data-axis="x"]').value),
      y: Number(document.querySelector('[data-fx="payee"][data-axis="y"]').value),
    };`)) as { cx: number; cy: number; width: number; x: number; y: number };
  const k = before.width / (8.5 + 0.24);
  const [dx, dy] = [Math.round(1.5 * k), Math.round(0.25 * k)];
  const start = [Math.round(before.cx + offset[0]!), Math.round(before.cy + offset[1]!)];
  xdotool("mousemove", String(start[0]), String(start[1]));
  xdotool("mousedown", "1");
  for (let i = 1; i <= 10; i++) {
    xdotool("mousemove", String(start[0]! + Math.round((dx * i) / 10)), String(start[1]! + Math.round((dy * i) / 10)));
  }
  xdotool("mouseup", "1");

  const r2 = (n: number) => Math.round(n * 100) / 100;
  const expected = { x: r2(before.x + dx / k), y: r2(before.y + dy / k) };
  await driver.wait(async () => {
    if (!existsSync(stateFile(home))) return false;
    const payee = JSON.parse(readFileSync(stateFile(home), "utf8")).accounts[0].fieldsBy?.biz?.payee;
    return payee?.x !== before.x;
  }, 10_000, "the drag was not saved");
  const stored = JSON.parse(readFileSync(stateFile(home), "utf8")).accounts[0].fieldsBy.biz.payee;
  expect(stored.x).toBeCloseTo(expected.x, 2);
  expect(stored.y).toBeCloseTo(expected.y, 2);
  await screenshot(driver, "write-after-drag.png");

  await driver.executeScript(`document.querySelector('[data-tab="layout"]').click();
    document.querySelector('[data-fx="payee"][data-axis="x"]').scrollIntoView({ block: "center" });`);
  const table = await driver.executeScript(`return [
    document.querySelector('[data-fx="payee"][data-axis="x"]').value,
    document.querySelector('[data-fx="payee"][data-axis="y"]').value]`);
  expect(table).toEqual([String(stored.x), String(stored.y)]);
  await screenshot(driver, "layout-field-table.png");
});
