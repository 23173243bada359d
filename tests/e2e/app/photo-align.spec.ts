// Align from a photo in the real program: a made-up photo of the printed alignment test (the
// page's own print, moved 0.12 in right and 0.07 in up by the "printer", on a table, the camera
// tilted) is chosen in the GTK file dialog with the X server's keyboard; the page proposes the
// shift that cancels the offset, Accept writes it into the account, and both previews (Write, Design) then show
// the rectified stock photo. Screenshots are kept under .test-out/app-photo.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import { freshHome, repoRoot, startApp, stateFile, testProgram, waitFor, windowTitled, type App } from "./harness";

const OUT = path.join(repoRoot, ".test-out/app-photo");
const PICTURE = path.join(repoRoot, "build/tests/host/photo-picture");
const SHEET = path.join(repoRoot, "tests/host/data/alignment-test.png");

test.beforeAll(() => {
  for (const needed of [testProgram, PICTURE]) if (!existsSync(needed)) throw new Error(`${needed} is missing: run cmake --build build first`);
  mkdirSync(OUT, { recursive: true });
});

let app: App | undefined;
test.afterEach(async () => {
  await app?.stop();
  app = undefined;
});

test("a photo of the alignment test proposes the shift, Accept writes it, the previews show the stock photo", async () => {
  const home = freshHome(docWith(
    [{ id: "a1", name: "Harbor Studio", stock: "preprinted", routing: "011000015", acct: "123456789", nextNo: 1001, layout: "top" }],
    { prefs: ACCEPTED_PREFS },
  ));
  const photo = path.join(home, "test-sheet.jpg");
  execFileSync(PICTURE, [SHEET, photo, "0.12", "-0.07", "14"]);

  app = await startApp({ home });
  const { driver } = app;
  await driver.executeScript(`document.querySelector('[data-tab="layout"]').click();
    document.getElementById("btnPhoto").click();`);
  const dialog = await windowTitled("Measure a photo of the test sheet");
  // The location entry takes a whole path; Return opens the file it names.
  execFileSync("xdotool", ["windowfocus", "--sync", dialog]);
  execFileSync("xdotool", ["key", "--window", dialog, "ctrl+l"]);
  execFileSync("xdotool", ["type", "--window", dialog, photo]);
  execFileSync("xdotool", ["key", "--window", dialog, "Return"]);

  await driver.wait(async () => driver.executeScript(`return !document.getElementById("btnPhotoAccept").hidden`), 60_000,
    "no measurement was proposed");
  const said = String(await driver.executeScript(`return document.getElementById("photoMsg").textContent`));
  expect(said).toMatch(/^The test printed 0\.1[123] in right and 0\.0[678] in higher than where it belongs on the paper\./);
  expect(said).toContain("Accept sets the shift to 0.12 in left and 0.07 in down.");
  await driver.executeScript(`document.getElementById("photoMsg").scrollIntoView({ block: "center" })`);
  await driver.takeScreenshot();
  writeFileSync(path.join(OUT, "proposed.png"), await driver.takeScreenshot(), "base64");

  await driver.executeScript(`document.getElementById("btnPhotoAccept").click()`);
  await waitFor(() => {
    if (!existsSync(stateFile(home))) return false;
    const a = JSON.parse(readFileSync(stateFile(home), "utf8")).accounts[0];
    return a.offX === -0.12 && a.offY === 0.07 && String(a.stockPhoto).startsWith("data:image/jpeg;base64,");
  }, 20_000, "Accept did not store the shift and the stock photo");
  const stored = JSON.parse(readFileSync(stateFile(home), "utf8")).accounts[0];
  // The paper's corner, seen from the page: the printer's own offset undone.
  expect(stored.stockPhotoX).toBeCloseTo(-0.12, 1.7);
  expect(stored.stockPhotoY).toBeCloseTo(0.07, 1.7);
  expect(await driver.executeScript(`return [document.querySelector('[data-a="offX"]').value, document.querySelector('[data-a="offY"]').value]`))
    .toEqual(["-0.12", "0.07"]);

  // Both previews draw the photo under the sheet, and none of the faint pre-printed items.
  for (const tab of ["write", "design"]) {
    await driver.executeScript(`document.querySelector('[data-tab="${tab}"]').click()`);
    const seen = await driver.executeScript(`
      const sheet = document.querySelector("#tab-${tab} .sheet");
      const img = sheet && sheet.querySelector(".stockphoto img");
      // Drawn at the paper's size: 8.5 by 11 of the sheet's inches.
      const inch = sheet.getBoundingClientRect().width / 8.5;
      const box = img && img.getBoundingClientRect();
      return img ? [img.complete && img.naturalWidth, img.src.slice(0, 23), sheet.querySelectorAll(".gh").length,
        Math.round(box.width / inch * 10) / 10, Math.round(box.height / inch * 10) / 10] : null;`);
    expect(seen, tab).toEqual([850, "data:image/jpeg;base64,", 0, 8.5, 11]);
    // The first screenshot after a change can show the frame before it; the second is current.
    await driver.takeScreenshot();
    writeFileSync(path.join(OUT, `${tab}-stock-photo.png`), await driver.takeScreenshot(), "base64");
  }
});
