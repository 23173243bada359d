// The alignment test as printed: its four corner marks sit at their exact page positions and move
// with the whole-print shift. The printed PDF is kept in .test-out/photo-sheet/ for
// tools/photo-sheet.sh, which rasterises it into the host tests' photo corpus.
import { mkdirSync } from "node:fs";
import { test, expect, openApp, docWith } from "../fixtures";
import { MARKER_ORIGINS, MARKER_SIZE } from "../../../page/compose/fiducials";

const cases: Array<[string, number, number]> = [
  ["no shift", 0, 0],
  ["shifted right and up", 0.12, -0.07],
];

for (const [name, offX, offY] of cases) {
  test(`the alignment test prints its four marks in place (${name})`, async ({ page }) => {
    const acct = { id: "a1", name: "Harbor Studio", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1001, offX, offY };
    await openApp(page, { doc: docWith([acct]), accept: true });
    await page.click('[data-tab="layout"]');
    // The print keeps its sheet until the print dialog closes; here no dialog ever opens.
    await page.evaluate(() => { window.print = () => undefined; });
    await page.click("#btnTest");
    const marks = page.locator("#print-root .sheet .fiducial svg");
    await expect(marks).toHaveCount(4);
    await page.emulateMedia({ media: "print" });
    const places = await page.evaluate(() => {
      const sheet = document.querySelector("#print-root .sheet")!.getBoundingClientRect();
      return [...document.querySelectorAll("#print-root .sheet .fiducial svg > rect:nth-child(2)")].map((el) => {
        const r = el.getBoundingClientRect();
        return [(r.left - sheet.left) / 96, (r.top - sheet.top) / 96, r.width / 96, r.height / 96];
      });
    });
    places.forEach((place, id) => {
      const [x, y] = MARKER_ORIGINS[id]!;
      expect(place.map((v) => Math.round(v * 1000) / 1000)).toEqual([x + offX, y + offY, MARKER_SIZE, MARKER_SIZE]);
    });
    if (offX === 0 && offY === 0) {
      mkdirSync(".test-out/photo-sheet", { recursive: true });
      await page.pdf({ path: ".test-out/photo-sheet/alignment-test.pdf", preferCSSPageSize: true, printBackground: true });
    }
  });
}
