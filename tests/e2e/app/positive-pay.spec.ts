// The Positive Pay file in the real program: Export in the Register's dialog goes through the
// host's Save dialog, the chosen file holds the bank's bytes and the state file the sent marks.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import { freshHome, startProgram, stateFile, testProgram, waitFor, ended, windowTitled } from "./harness";

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
});

function today(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

test("Export in the Positive Pay dialog goes through the Save dialog: the bank's bytes on disk, the checks marked", async () => {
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
  // once start-up has read the state file.
  const script = path.join(home, "export.js");
  writeFileSync(
    script,
    `const timer = setInterval(() => {
      if (!document.querySelector("#acctSelect option")?.textContent?.includes("Bakery")) return;
      clearInterval(timer);
      document.querySelector('[data-tab="register"]').click();
      document.getElementById("btnPosPay").click();
      document.getElementById("btnPpExport").click();
    }, 100);`,
  );
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home, home);
  try {
    const dialog = await windowTitled("Save file");
    // The Save dialog offers the page's file name in the folder the program started in.
    const saved = path.join(home, `Main_Street_Bakery_positive-pay_${today()}.csv`);
    execFileSync("xdotool", ["key", "--window", dialog, "Return"]);
    await waitFor(() => existsSync(saved) && readFileSync(saved).length > 0, 30_000, "the file was not written where the dialog offered");
    expect(readFileSync(saved).toString("latin1")).toBe(
      '"12345678","1001","1234.56","03/02/2026","Zoe\'s Cafe, LLC","I"\r\n',
    );
    await waitFor(() => readFileSync(path.join(data, "pennaloft.json"), "utf8").includes('"ppSentAs":"printed"'), 10_000,
      "the sent mark did not reach the state file");
  } finally {
    await ended(program);
  }
});
