// Chromium's PDF of every format, stock and value length, the alignment sheet and a run, each mark
// measured against the layout that placed it.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect, openApp, docWith } from "../fixtures";
import { TOLERANCE, caseImage, casesScript, measure, pdfMarks, report, type CasePage } from "../print-accuracy";

test("every text line, rule, box and image prints within 0.003 in of its place in the layout", async ({ page }) => {
  test.setTimeout(180_000);
  const work = mkdtempSync(join(tmpdir(), "pennaloft-accuracy-"));
  try {
    await openApp(page, { doc: docWith(), accept: true });
    await page.evaluate(casesScript());
    const pages = await page.evaluate((image) => (window as unknown as { __cases: { printCases(i: string): Promise<CasePage[]> } }).__cases.printCases(image), caseImage());
    const pdf = join(work, "cases.pdf");
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
    const measured = measure(pages, pdfMarks(pdf));
    console.log(report("Chromium", measured));
    expect(measured.problems).toEqual([]);
    for (const [kind, { error, where }] of Object.entries(measured.worst)) {
      expect(Math.abs(error), `${kind}: ${error.toFixed(4)} in at ${where}`).toBeLessThanOrEqual(TOLERANCE);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("every format and mode: each element where its sheet item says, with the item's text, and its ink on the item's baselines", async ({ page }) => {
  await openApp(page, { doc: docWith(), accept: true });
  await page.evaluate(casesScript());
  const differences = await page.evaluate(
    (image) => (window as unknown as { __cases: { rendererDifferences(i: string): Promise<string[]> } }).__cases.rendererDifferences(image),
    caseImage(),
  );
  expect(differences).toEqual([]);
});
