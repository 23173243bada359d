// Align from a photo in the real program: a made-up photo of the printed alignment test (the
// page's own print, moved 0.12 in right and 0.07 in up by the "printer", on a table, the camera
// tilted) is chosen in the GTK file dialog with the X server's keyboard; the page proposes the
// shift that cancels the offset, Accept writes it into the account, and both previews (Write, Design) then show
// the rectified stock photo. Then the whole round: the program prints the test, the photo is
// made from that print, measured and accepted; the test printed again through the same "printer"
// measures within a hundredth of no offset. Screenshots, the printed raster and the photo are
// kept under .test-out/app-photo.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import { ended, freshHome, pdfReadable, repoRoot, startApp, startProgram, stateFile, testProgram, visibleWindows, waitFor, windowTitled, type App, viewScreenshot } from "./harness";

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
  expect(said).toMatch(/^The test printed 0\.1[123] in too far right and 0\.0[678] in too high on the paper\./);
  expect(said).toContain("Accept sets the shift to 0.12 in left and 0.07 in down.");
  await driver.executeScript(`document.getElementById("photoMsg").scrollIntoView({ block: "center" })`);
  writeFileSync(path.join(OUT, "proposed.png"), await viewScreenshot(driver, { afterChange: true }), "base64");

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
    writeFileSync(path.join(OUT, `${tab}-stock-photo.png`), await viewScreenshot(driver, { afterChange: true }), "base64");
  }
});

// The page's side of the whole round, run after load (a window driven by WebDriver does not print):
// print the test, measure a photo, Accept; print again, measure again. Each answer goes to the
// console, which the test build writes into program.log.
const ROUND = `(() => {
  const byId = (id) => document.getElementById(id);
  const until = (holds, then) => { const step = () => (holds() ? then() : setTimeout(step, 100)); step(); };
  const printed = (then) => {
    byId("btnTest").click();
    until(() => document.querySelectorAll("#print-root .sheet").length === 0, then);
  };
  const measure = (then) => {
    byId("btnPhotoAccept").hidden = true;
    byId("btnPhoto").click();
    const answered = () => !byId("btnPhotoAccept").hidden || byId("photoMsg").classList.contains("err");
    until(answered, () => { console.log("photo-align: " + byId("photoMsg").textContent); then(); });
  };
  until(() => byId("btnTest") && byId("cNo") && byId("cNo").value === "1001", () => {
    document.querySelector('[data-tab="layout"]').click();
    printed(() => measure(() => {
      byId("btnPhotoAccept").click();
      printed(() => measure(() => console.log("photo-align: done")));
    }));
  });
})();`;

test("printed, photographed, measured, accepted: the next test measures within a hundredth of no offset", async () => {
  test.setTimeout(300_000);
  const home = freshHome(docWith(
    [{ id: "a1", name: "Harbor Studio", stock: "preprinted", routing: "011000015", acct: "123456789", nextNo: 1001, layout: "top" }],
    { prefs: ACCEPTED_PREFS },
  ));
  const pdf = path.join(home, "alignment-test.pdf");
  const script = path.join(home, "round.js");
  writeFileSync(script, ROUND);
  const log = path.join(home, "program.log");
  const said = () => (existsSync(log) ? readFileSync(log, "utf8") : "").split("\n").filter((l) => l.includes("photo-align: ")).map((l) => l.slice(l.indexOf("photo-align: ") + 13));
  const program = startProgram(testProgram, [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`], home);
  try {
    for (const [round, photo] of [[1, "first.jpg"], [2, "second.jpg"]] as const) {
      // The page printed the test; this printer puts everything 0.12 in right and 0.07 in up.
      await waitFor(() => pdfReadable(pdf), 60_000, `the alignment test was not printed (round ${round})`);
      const raster = path.join(home, `printed-${round}`);
      execFileSync("pdftoppm", ["-r", "150", "-gray", "-png", "-singlefile", pdf, raster]);
      rmSync(pdf);
      execFileSync(PICTURE, [`${raster}.png`, path.join(home, photo), "0.12", "-0.07", "18"]);
      execFileSync("cp", [`${raster}.png`, path.join(home, photo), OUT]);
      const dialog = await windowTitled("Measure a photo of the test sheet");
      execFileSync("xdotool", ["windowfocus", "--sync", dialog]);
      execFileSync("xdotool", ["key", "--window", dialog, "ctrl+l"]);
      execFileSync("xdotool", ["type", "--window", dialog, path.join(home, photo)]);
      // The entry's completion may take the first Return; the dialog closes on the one after.
      await waitFor(() => {
        if (!visibleWindows("Measure a photo of the test sheet").includes(dialog)) return true;
        try {
          execFileSync("xdotool", ["key", "--window", dialog, "Return"], { stdio: "ignore" });
        } catch {
          // closed between the look and the key
        }
        return false;
      }, 30_000, `the file dialog stayed open (round ${round})`);
      await waitFor(() => said().length >= round, 60_000, `no measurement in round ${round}`);
    }
  } finally {
    await ended(program);
  }
  const [first, second] = said();
  console.log(`first photo: ${first}\nsecond photo: ${second}`);
  expect(first).toContain("Accept sets the shift to 0.12 in left and 0.07 in down.");
  // The second test was printed with that shift: what is left is within a hundredth either way.
  const left = /^The test printed (where it belongs on the paper, to within a hundredth|0\.0[01] in too far (right|left)( and 0\.0[01] in too (low|high))? on|0\.0[01] in too (low|high) on)/;
  expect(second).toMatch(left);
  // Less than a hundredth either way leaves the shift as it is.
  expect(second).toContain("Accept sets the shift to 0.12 in left and 0.07 in down.");
});
