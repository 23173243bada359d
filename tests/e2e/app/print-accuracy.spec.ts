// WebKit's PDF of every format, stock and value length, the alignment sheet and a run, printed by
// the test build into a file and each mark measured against the layout that placed it. The page
// states its layouts on the console, which the test build writes to the program's log.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { READY_TO_PRINT, freshHome, pdfReadable, runUntil } from "./harness";
import { TOLERANCE, caseImage, casesScript, measure, pdfMarks, report, type CasePage } from "../print-accuracy";

const MARK = "PRINT-CASES ";

test("every text line, rule, box and image prints within 0.003 in of its place in the layout", async () => {
  const home = freshHome(READY_TO_PRINT);
  const pdf = path.join(home, "cases.pdf");
  const script = path.join(home, "cases.js");
  writeFileSync(
    script,
    `${casesScript()}
    __cases.printCases(${JSON.stringify(caseImage())}).then(
      (pages) => { console.log(${JSON.stringify(MARK)} + JSON.stringify(pages)); window.print(); },
      (error) => console.log("the cases failed: " + error));`,
  );
  await runUntil(home, [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`], () => pdfReadable(pdf), "the cases were not printed");
  const line = readFileSync(path.join(home, "program.log"), "utf8").split("\n").find((l) => l.includes(MARK));
  expect(line, "the page stated its layouts").toBeDefined();
  const pages = JSON.parse(line!.slice(line!.indexOf(MARK) + MARK.length)) as CasePage[];
  const measured = measure(pages, pdfMarks(pdf));
  console.log(report("WebKitGTK", measured));
  expect(measured.problems).toEqual([]);
  for (const [kind, { error, where }] of Object.entries(measured.worst)) {
    expect(Math.abs(error), `${kind}: ${error.toFixed(4)} in at ${where}`).toBeLessThanOrEqual(TOLERANCE);
  }
});
