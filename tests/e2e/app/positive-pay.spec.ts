// The Positive Pay file in the real program: Export in the Register's dialog goes through the
// host's Save dialog; a cancelled dialog writes nothing and marks nothing, and the dialog says
// so; a saved one holds the bank's bytes, and only then does the state file hold the sent marks.
// Screenshots of both answers are kept under .test-out/app-positive-pay.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import { freshHome, repoRoot, startProgram, startWindowManager, stateFile, testProgram, waitFor, ended, windowTitled } from "./harness";

const OUT = path.join(repoRoot, ".test-out/app-positive-pay");

/** The whole display as a person sees it. */
function screenshot(name: string): void {
  mkdirSync(OUT, { recursive: true });
  execFileSync("import", ["-window", "root", path.join(OUT, name)]);
}

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
});

function today(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

test("Export in the Positive Pay dialog goes through the Save dialog: cancelled, nothing is marked; saved, the bank's bytes on disk and the checks marked", async () => {
  const check = {
    id: "c1", acctId: "a1", no: "1001", date: "2026-03-02", payee: "Zoë's Café, LLC", amountCents: 123456, memo: "",
    address: "", itemsText: "", status: "printed", printedAt: "2026-03-02T10:00:00.000Z",
  };
  const home = freshHome(docWith([{ id: "a1", name: "Main Street Bakery", acct: "12345678", ppTemplateId: "payee" }], {
    checks: [check],
    prefs: ACCEPTED_PREFS,
  }));
  const data = path.dirname(stateFile(home));

  // WebKit starts no download for a click made through WebDriver, so the page clicks for itself
  // once start-up has read the state file, and writes what the dialog then says into its log.
  const script = path.join(home, "export.js");
  writeFileSync(
    script,
    `const timer = setInterval(() => {
      if (!document.querySelector("#acctSelect option")?.textContent?.includes("Bakery")) return;
      clearInterval(timer);
      document.querySelector('[data-tab="register"]').click();
      document.getElementById("btnPosPay").click();
      document.getElementById("btnPpExport").click();
      const watch = setInterval(() => {
        const text = document.getElementById("ppMsg").textContent;
        if (!text || document.getElementById("btnPpExport").disabled) return;
        clearInterval(watch);
        console.log("pp-test: said: " + text);
      }, 100);
    }, 100);`,
  );
  const log = path.join(home, "program.log");
  const said = () => readFileSync(log, "utf8").split("\n").filter((l) => l.includes("pp-test: said: ")).map((l) => l.slice(l.indexOf("pp-test: said: ") + 15));

  // A window manager, so that the windows are drawn for the screenshots as on a desktop.
  const manager = await startWindowManager(home);
  try {
    await cancelledThenSaved();
  } finally {
    await ended(manager);
  }

  async function cancelledThenSaved(): Promise<void> {
  // First the Save dialog is cancelled: no file, no mark, and the dialog says so.
  let program = startProgram(testProgram, [`--run-after-load=${script}`], home, home);
  try {
    const first = await windowTitled("Save file");
    screenshot("save-dialog.png");
    // Under a window manager, keys go to the active window, as a user's do.
    execFileSync("xdotool", ["windowactivate", "--sync", first]);
    execFileSync("xdotool", ["key", "Escape"]);
    await waitFor(() => said().length === 1, 30_000, "the page said nothing after the Save dialog was cancelled");
    expect(said()[0]).toBe("The file was not saved, so no check is marked as sent.");
    screenshot("cancelled.png");
    expect(readdirSync(home).filter((name) => name.endsWith(".csv"))).toEqual([]);
    expect(readFileSync(path.join(data, "pennaloft.json"), "utf8")).not.toContain("ppSent");
  } finally {
    await ended(program);
  }

  // Then it is answered: the file, the marks, and a sentence naming the file.
  program = startProgram(testProgram, [`--run-after-load=${script}`], home, home);
  try {
    const dialog = await windowTitled("Save file");
    // The Save dialog offers the page's file name in the folder the program started in.
    const saved = path.join(home, `Main_Street_Bakery_positive-pay_${today()}.csv`);
    execFileSync("xdotool", ["windowactivate", "--sync", dialog]);
    execFileSync("xdotool", ["key", "Return"]);
    await waitFor(() => existsSync(saved) && readFileSync(saved).length > 0, 30_000, "the file was not written where the dialog offered");
    expect(readFileSync(saved).toString("latin1")).toBe(
      '"12345678","1001","1234.56","03/02/2026","Zoe\'s Cafe, LLC","I"\r\n',
    );
    await waitFor(() => readFileSync(path.join(data, "pennaloft.json"), "utf8").includes('"ppSentAs":"printed"'), 10_000,
      "the sent mark did not reach the state file");
    await waitFor(() => said().length === 2, 30_000, "the page said nothing after the file was saved");
    expect(said()[1]).toBe(
      `1 check went into ${path.basename(saved)} and is marked as sent. To make the file again, choose the checks by their dates.`,
    );
    screenshot("saved.png");
  } finally {
    await ended(program);
  }
  }
});
