// Encrypted backups in the real program: exported through the passphrase dialog and the host's
// Save dialog, imported through WebKit's file chooser and the passphrase prompt. A wrong
// passphrase is refused in the prompt and the document stays as it was.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import { ended, freshHome, startProgram, stateFile, testProgram, visibleWindows, waitFor, windowTitled } from "./harness";

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
});

const PASSPHRASE = "plum tractor anthem 42";
const MAGIC = Buffer.from("\x89PENLOFT\r\n\x1a\n", "latin1");

/** A window titled Pennaloft beside the program's own: one of the page's questions. */
async function questionBeside(main: string): Promise<string> {
  let found = "";
  await waitFor(() => (found = visibleWindows("Pennaloft").find((id) => id !== main) ?? "") !== "", 60_000, "no question appeared");
  return found;
}

function press(window: string, ...keys: string[]): void {
  execFileSync("xdotool", ["windowfocus", "--sync", window], { stdio: "ignore" });
  execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);
}

// Three Argon2id keys of 256 MiB and two starts: slow on a busy machine.
test.setTimeout(300_000);

test("an encrypted backup goes out and comes back through the dialogs; a wrong passphrase changes nothing", async () => {
  const source = docWith([{ id: "a1", name: "Harbor Studio", acct: "12345678", routing: "011000015" }], { prefs: ACCEPTED_PREFS });
  const home = freshHome(source);
  const sealedFile = path.join(home, "data", "Pennaloft", "sealed.pennaloft");

  // The export: the page's passphrase dialog (typed into by the page's own script), then the
  // host's Save dialog, answered as a user does.
  const exportScript = path.join(home, "export.js");
  writeFileSync(
    exportScript,
    `const timer = setInterval(() => {
      if (!document.querySelector("#acctSelect option")?.textContent?.includes("Harbor")) return;
      clearInterval(timer);
      document.getElementById("btnBackup").click();
      for (const id of ["bkSealPass", "bkSealAgain"]) {
        const field = document.getElementById(id);
        field.value = ${JSON.stringify(PASSPHRASE)};
        field.dispatchEvent(new Event("input", { bubbles: true }));
      }
      console.log("backup-test: " + document.getElementById("btnBkSealExport").textContent);
      document.getElementById("bkSealForm").requestSubmit();
    }, 100);`,
  );
  let program = startProgram(testProgram, [`--run-after-load=${exportScript}`], home);
  try {
    const save = await windowTitled("Export backup");
    press(save, "ctrl+a");
    execFileSync("xdotool", ["type", "--window", save, "sealed"]);
    press(save, "Return");
    await waitFor(() => existsSync(sealedFile) && readFileSync(sealedFile).length > MAGIC.length, 60_000, "no encrypted backup was written");
  } finally {
    await ended(program);
  }
  expect(readFileSync(path.join(home, "program.log"), "utf8")).toContain("backup-test: Export encrypted");
  const sealed = readFileSync(sealedFile);
  expect(sealed.subarray(0, MAGIC.length)).toEqual(MAGIC);
  for (const secret of ["12345678", "011000015", "Harbor"]) expect(sealed.includes(secret)).toBe(false);

  // The import, over a document of another computer: the file chooser WebKit opens for the
  // page's file field, then the passphrase prompt, first with a wrong passphrase.
  const here = JSON.stringify(docWith([{ id: "z9", name: "Other Shop" }], { prefs: ACCEPTED_PREFS }));
  writeFileSync(stateFile(home), here);
  const importScript = path.join(home, "import.js");
  writeFileSync(
    importScript,
    `document.getElementById("restoreFile").click();
    const field = document.getElementById("bkOpenPass");
    const message = document.getElementById("bkOpenMsg");
    let step = 0;
    const timer = setInterval(() => {
      if (step === 2 && document.getElementById("askDlg").open) {
        // The question before the replacement names its action; the user takes it.
        console.log("backup-test: asked: " + document.getElementById("askBody").textContent);
        document.getElementById("askConfirm").click();
        clearInterval(timer);
      }
      if (!document.getElementById("bkOpenDlg").open) return;
      if (step === 0) {
        step = 1;
        field.value = "plum tractor anthem 43";
        document.getElementById("bkOpenForm").requestSubmit();
      } else if (step === 1 && message.textContent) {
        step = 2;
        console.log("backup-test: refused: " + message.textContent);
        field.value = ${JSON.stringify(PASSPHRASE)};
        document.getElementById("bkOpenForm").requestSubmit();
      }
    }, 100);`,
  );
  // The script answers the replace question in the page's own dialog.
  program = startProgram(testProgram, [`--run-after-load=${importScript}`, "--questions-on-page"], home);
  try {
    const main = await windowTitled("Pennaloft");
    const chooser = await windowTitled("Select File");
    // GTK's file chooser takes a typed path in its location field; the first Return may only
    // take the field's completion.
    press(chooser, "ctrl+l");
    execFileSync("xdotool", ["type", "--window", chooser, sealedFile]);
    await waitFor(() => {
      if (!visibleWindows("Select File").includes(chooser)) return true;
      try {
        press(chooser, "Return");
      } catch {
        // it closed between the look and the key
      }
      return false;
    }, 30_000, "the file chooser did not take the typed path");

    const log = path.join(home, "program.log");
    await waitFor(() => readFileSync(log, "utf8").includes("backup-test: refused: "), 60_000, "the wrong passphrase was not refused");
    expect(readFileSync(log, "utf8")).toContain(
      "backup-test: refused: This backup's passphrase is wrong, or the file was changed after it was written. Nothing was imported.",
    );
    expect(readFileSync(stateFile(home), "utf8")).toBe(here);

    // The right passphrase opens it; the import asks its question, naming what each side holds,
    // then says it is done.
    await waitFor(() => readFileSync(log, "utf8").includes("backup-test: asked: "), 60_000, "no question before the replacement");
    expect(readFileSync(log, "utf8")).toContain("This backup holds 1 account (Harbor Studio)");
    expect(readFileSync(log, "utf8")).toContain("It replaces what Pennaloft holds now: 1 account (Other Shop) and no recorded checks.");
    press(await questionBeside(main), "Return");
    await waitFor(() => readFileSync(stateFile(home), "utf8").includes("Harbor Studio"), 30_000, "the backup did not replace the document");
    const stored = JSON.parse(readFileSync(stateFile(home), "utf8"));
    expect(stored.accounts.map((a: { name: string; acct: string }) => [a.name, a.acct])).toEqual([["Harbor Studio", "12345678"]]);
  } finally {
    await ended(program);
  }
});
