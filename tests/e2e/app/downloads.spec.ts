// A file the page hands over as a download goes through the host's Save dialog, and the page
// hears how it ended: cancelled in the dialog, or written with the file's path. The page's
// listener writes each outcome to its console, which the test build puts in program.log.
import { existsSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { closeWithKey, freshHome, startProgram, testProgram, waitFor, ended, windowTitled } from "./harness";

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
});

type DownloadOutcome = { name: string; outcome: string; path: string | null; reason: string | null };

/** The pennaloft-download events the page logged so far. */
function outcomes(home: string): DownloadOutcome[] {
  const log = path.join(home, "program.log");
  if (!existsSync(log)) return [];
  return readFileSync(log, "utf8").split("\n")
    .map((line) => line.match(/download-outcome (\{.*\})/)?.[1])
    .filter((json): json is string => json !== undefined)
    .map((json) => JSON.parse(json) as DownloadOutcome);
}

test("a download cancelled in the Save dialog is told as cancelled, a completed one as written with its path", async () => {
  const home = freshHome();
  // A name with quotes and non-ASCII letters (WebKit itself replaces double quotes and
  // backslashes): it reaches the page as data, never as script.
  const name = "Zoë's Café 'register'); alert('x March.csv";
  // WebKit starts no download for a click made through WebDriver, so the page clicks for itself:
  // once at the start, and again when it hears the first one was cancelled.
  const script = path.join(home, "download.js");
  writeFileSync(
    script,
    `(() => {
      const start = () => {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob(["1001,12.50\\r\\n"], { type: "text/csv" }));
        link.download = ${JSON.stringify(name)};
        document.body.appendChild(link);
        link.click();
        link.remove();
      };
      window.addEventListener("pennaloft-download", (event) => {
        console.log("download-outcome " + JSON.stringify(event.detail));
        if (event.detail.outcome === "cancelled") start();
      });
      start();
    })();`,
  );
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home, home);
  try {
    await closeWithKey(await windowTitled("Save file"), "Escape");
    await waitFor(() => outcomes(home).length >= 1, 30_000, "the page heard nothing of the cancelled download");
    expect(outcomes(home)[0]).toEqual({ name, outcome: "cancelled", path: null, reason: null });

    await closeWithKey(await windowTitled("Save file"), "Return");
    await waitFor(() => outcomes(home).length >= 2, 30_000, "the page heard nothing of the written download");
  } finally {
    await ended(program);
  }
  const written = outcomes(home)[1];
  expect(written).toMatchObject({ name, outcome: "written", reason: null });
  const file = written?.path ?? "";
  expect(path.dirname(file)).toBe(home);
  expect(readFileSync(file, "utf8")).toBe("1001,12.50\r\n");
  expect(statSync(file).mode & 0o777).toBe(0o600);
  expect(outcomes(home)).toHaveLength(2);
});
