// The print settings the user printed with are kept in the data folder for the next print, also
// after a restart, while what shapes the check (Letter, no margins, portrait, 100 %, one copy of
// every page) is set anew each time; "Print to File" proposes a PDF named after what prints, in
// the Documents folder. The print dialog's screenshot is kept under .test-out/app-print-settings
// for a person to look at.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { freshHome, READY_TO_PRINT, stateFile, pdfReadable, repoRoot, startProgram, startWindowManager, testProgram, waitFor, ended, windowTitled, runUntil } from "./harness";

const OUT = path.join(repoRoot, ".test-out/app-print-settings");


// Prints check 1001 (or the alignment test page) once the page has filled its form.
const printScript = (what: "check" | "alignment") => `(() => {
  const set = (id, v) => { const e = document.getElementById(id); e.value = v; e.dispatchEvent(new Event("input", { bubbles: true })); };
  const start = () => {
    const number = document.getElementById("cNo");
    if (!number || number.value !== "1001") return void setTimeout(start, 100);
    ${what === "check"
      ? `set("cPayee", "Northwind Traders"); set("cAmount", "12.50"); document.getElementById("btnPrint").click();`
      : `document.getElementById("btnTest").click();`}
  };
  start();
})();`;

/** A data home holding the seeded document, the print script and, if given, print settings. */
function seededHome(what: "check" | "alignment", settings?: string): { home: string; script: string; settingsFile: string } {
  const home = freshHome(READY_TO_PRINT);
  const settingsFile = path.join(path.dirname(stateFile(home)), "print-settings.ini");
  if (settings !== undefined) writeFileSync(settingsFile, settings);
  const script = path.join(home, "print.js");
  writeFileSync(script, printScript(what));
  return { home, script, settingsFile };
}

/** Reads a GKeyFile's "Print Settings" group. */
function printSettings(file: string): Record<string, string> {
  const entries = readFileSync(file, "utf8").split("\n").filter((line) => line.includes("="));
  return Object.fromEntries(entries.map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]));
}

/** Checks that a PDF is one Letter page and returns its words of plain text with their places,
 * which any scale, paper, orientation or pages per sheet would move. */
function letterPageWords(pdf: string): string {
  expect(execFileSync("pdfinfo", [pdf], { encoding: "utf8" })).toMatch(/^Pages:\s+1$[\s\S]*^Page size:\s+612 x 792 pts/m);
  return execFileSync("pdftotext", ["-bbox", pdf, "-"], { encoding: "utf8" })
    .split("\n").filter((line) => /<word [^>]*>[A-Za-z]+<\/word>/.test(line)).join("\n");
}

/** Prints check 1001 with the test build's --print-to-pdf, which goes without the dialog. */
async function printToPdf(home: string, script: string, settingsFile: string): Promise<string> {
  const pdf = path.join(home, "out.pdf");
  const before = existsSync(settingsFile) ? readFileSync(settingsFile, "utf8") : null;
  await runUntil(
    home,
    [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`],
    () => pdfReadable(pdf) && existsSync(settingsFile) && readFileSync(settingsFile, "utf8") !== before,
    "the check was not printed, or its print settings not kept",
  );
  // The check's PDF holds everything needed to forge it: it is the user's alone.
  expect(statSync(pdf).mode & 0o777).toBe(0o600);
  return letterPageWords(pdf);
}

// Everything a user could have chosen last time that would misprint a check if it came back.
const HOSTILE_SETTINGS = `[Print Settings]
printer=Office Laser
quality=high
media-type=cardstock
n-copies=3
scale=50
paper-format=iso_a4
paper-width=210
paper-height=297
orientation=landscape
number-up=2
print-pages=ranges
page-ranges=2-3
output-uri=file:///nowhere/old.pdf
`;

test("the settings of a print are kept in the data folder, without what shapes the check", async () => {
  const plain = seededHome("check");
  await printToPdf(plain.home, plain.script, plain.settingsFile);
  const kept = printSettings(plain.settingsFile);
  expect(statSync(plain.settingsFile).mode & 0o777).toBe(0o600);
  // The file printer did the printing: the next dialog opens on it.
  expect(kept.printer).toBe("Print to File");

  // A start over settings naming A4, 50 %, landscape, three copies of pages 2-3, two pages a
  // sheet: the printer's own choices are kept for the next print, the rest is not.
  const hostile = seededHome("check", HOSTILE_SETTINGS);
  await printToPdf(hostile.home, hostile.script, hostile.settingsFile);
  const after = printSettings(hostile.settingsFile);
  expect(after).toMatchObject({ quality: "high", "media-type": "cardstock", printer: "Print to File" });
  for (const key of ["scale", "n-copies", "paper-format", "paper-width", "orientation", "number-up", "print-pages", "page-ranges", "output-uri"]) {
    expect(after, key).not.toHaveProperty(key);
  }
});

test("a print settings file that is not one leaves the print to GTK's defaults and is replaced after it", async () => {
  const { home, script, settingsFile } = seededHome("check", "\u0000not a key file\n[");
  await printToPdf(home, script, settingsFile);
  expect(printSettings(settingsFile).printer).toBe("Print to File");
});

/** Takes screenshots of a window until two in a row are the same and show more than a blank. */
async function settledScreenshot(window: string, file: string): Promise<void> {
  let previous: Buffer | null = null;
  await waitFor(() => {
    const shot = execFileSync("import", ["-window", window, "png:-"]);
    const colours = Number(execFileSync("convert", ["png:-", "-format", "%k", "info:"], { input: shot, encoding: "utf8" }));
    const settled = previous !== null && colours > 50 && shot.equals(previous);
    previous = shot;
    if (settled) writeFileSync(file, shot);
    return settled;
  }, 30_000, "the print dialog did not finish drawing");
}

// The remembered printer opens the dialog on "Print to File"; its file is named after what
// prints, in Documents, else in the home folder, never in the folder the program was started
// from. The check case remembers A4, 50 %, landscape, three copies of pages 2-3 and two pages a
// sheet as well: the check still comes out as one Letter page, word for word where a print
// without the dialog puts it.
const dialogCases: Array<[string, "check" | "alignment", boolean, string]> = [
  ["check 1001 goes to Documents as check-1001.pdf", "check", true, "Papers/check-1001.pdf"],
  ["the alignment test goes to the home folder as alignment-test.pdf when there is no Documents folder", "alignment", false, "alignment-test.pdf"],
];

for (const [name, what, documents, expected] of dialogCases) {
  test(`Print to File: ${name}`, async () => {
    const remembered = what === "check" ? HOSTILE_SETTINGS.replace("printer=Office Laser", "printer=Print to File") : "[Print Settings]\nprinter=Print to File\n";
    const { home, script, settingsFile } = seededHome(what, remembered);
    if (documents) {
      mkdirSync(path.join(home, "Papers"));
      mkdirSync(path.join(home, "config"), { recursive: true });
      writeFileSync(path.join(home, "config", "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Papers"\n');
    }
    const startedIn = path.join(home, "started-here");
    mkdirSync(startedIn);
    const manager = await startWindowManager(home);
    const program = startProgram(testProgram, [`--run-after-load=${script}`], home, startedIn);
    try {
      const dialog = await windowTitled("Print");
      // Return prints once the dialog has drawn itself and its printer list; the screenshot of
      // that moment is kept.
      mkdirSync(OUT, { recursive: true });
      await settledScreenshot(dialog, path.join(OUT, `${what}-dialog.png`));
      execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
      execFileSync("xdotool", ["key", "Return"]);
      await waitFor(() => pdfReadable(path.join(home, expected)), 30_000, `nothing was printed to ${expected}`);
      await waitFor(() => (statSync(path.join(home, expected)).mode & 0o777) === 0o600, 10_000,
        `${expected} was left readable by others`);
    } finally {
      await ended(program, manager);
    }
    expect(readdirSync(startedIn)).toEqual([]);
    if (what === "check") {
      const reference = seededHome("check");
      expect(letterPageWords(path.join(home, expected))).toBe(await printToPdf(reference.home, reference.script, reference.settingsFile));
    }
    expect(printSettings(settingsFile)).toMatchObject({ printer: "Print to File" });
  });
}
