// The alignment test as printed: its four marks sit at the page positions their ids name, clear of
// the check and of the sheet's words, and move with the whole-print shift. The printed PDF is kept
// in .test-out/photo-sheet/, which the host tests' photo corpus is rasterised from.
import { mkdirSync } from "node:fs";
import { test, expect, openApp, docWith } from "../fixtures";
import { MARKER_SIZE, markerIds, markerOrigin } from "../../../page/compose/fiducials";

const cases: Array<[string, string, number, number]> = [
  ["check at the top, no shift", "top", 0, 0],
  ["check at the top, shifted right and up", "top", 0.12, -0.07],
  ["check in the middle", "middle", 0, 0],
  ["check at the bottom", "bottom", 0, 0],
];

for (const [name, layout, offX, offY] of cases) {
  test(`the alignment test prints its four marks in place (${name})`, async ({ page }) => {
    const acct = { id: "a1", name: "Harbor Studio", stock: "blank", layout, routing: "011000015", acct: "123456789", nextNo: 1001, offX, offY };
    await openApp(page, { doc: docWith([acct]), accept: true });
    await page.click('[data-tab="layout"]');
    // The print keeps its sheet until the print dialog closes, or until a fallback time passes
    // where no dialog reports back; here no dialog ever opens, the clock stands still, and the
    // afterprint that the PDF fires must not take the sheet away either.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1000);
    await page.evaluate(() => {
      window.print = () => undefined;
      window.addEventListener("afterprint", (e) => e.stopImmediatePropagation(), true);
    });
    await page.click("#btnTest");
    const marks = page.locator("#print-root .sheet .fiducial svg");
    await expect(marks).toHaveCount(4);
    await page.emulateMedia({ media: "print" });
    const drawn = await page.evaluate(() => {
      const sheet = document.querySelector("#print-root .sheet")!.getBoundingClientRect();
      const inches = (r: DOMRect) => [(r.left - sheet.left) / 96, (r.top - sheet.top) / 96, r.width / 96, r.height / 96];
      return {
        marks: [...document.querySelectorAll("#print-root .sheet .fiducial svg > rect:nth-child(2)")]
          .map((el) => inches(el.getBoundingClientRect())),
        // Every line of words on the sheet, the check's and the notes', as the print lays them out.
        words: [...document.querySelectorAll("#print-root .sheet :is(.testnote, .scalenote, .scale)")].flatMap((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          return [...range.getClientRects()].map(inches);
        }),
        frame: inches(document.querySelector("#print-root .sheet .frame")!.getBoundingClientRect()),
      };
    });
    // Marks are found in a photo by their ids, and an id names its place.
    const [fx, fy, fw, fh] = drawn.frame as [number, number, number, number];
    const ids = markerIds([fx - offX, fy - offY, fw, fh].map((v) => Math.round(v * 1000) / 1000) as [number, number, number, number]);
    drawn.marks.forEach((place, i) => {
      const [x, y] = markerOrigin(ids[i]!);
      expect(place.map((v) => Math.round(v * 1000) / 1000)).toEqual([x + offX, y + offY, MARKER_SIZE, MARKER_SIZE]);
    });
    const apart = (a: number[], b: number[]) =>
      a[0]! + a[2]! <= b[0]! || b[0]! + b[2]! <= a[0]! || a[1]! + a[3]! <= b[1]! || b[1]! + b[3]! <= a[1]!;
    for (const mark of drawn.marks) {
      expect(apart(mark, drawn.frame), `a mark on the check at ${mark.join(", ")}`).toBe(true);
      for (const line of drawn.words) expect(apart(mark, line), `a mark on the words at ${line.join(", ")}`).toBe(true);
    }
    if (layout === "top" && offX === 0 && offY === 0) {
      mkdirSync(".test-out/photo-sheet", { recursive: true });
      await page.pdf({ path: ".test-out/photo-sheet/alignment-test.pdf", preferCSSPageSize: true, printBackground: true });
    }
  });
}
