// Print run with 300 imported checks in the real program (WebKitGTK under Xvfb): the time from
// the click on Print run to the print dialog on the screen, on three-per-page stock (100
// sheets), against the same time for one check printed alone, started alternately by this run. The checks
// are those the import makes of a 300-row CSV (the page's own import modules, run here).
// Run: xvfb-run -a -s "-screen 0 1600x1200x24" npx playwright test -c bench/playwright.bench.config.ts import-print.bench.ts
// after cmake --build build. It asserts nothing about time.
import { spawn, type ChildProcess } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../tests/e2e/fixtures";
import { appEnvironment, ended, freshHome, startWindowManager, testProgram, visibleWindows } from "../tests/e2e/app/harness";
import { newAccount } from "../page/state/doc";
import type { StateDoc } from "../page/state/types";
import { detectHeaderRow, guessMapping } from "../page/records/import-map";
import { readPaymentsFile } from "../page/records/import-read";
import { addImported, planImport } from "../page/records/import-rows";
import { median, ms } from "./figures";

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const ACCOUNT = { id: "a1", name: "Harbor Studio", stock: "blank", layout: "three", slot: 0, routing: "011000015", acct: "123456789", nextNo: 1001 };

/** The run the import makes of 300 payments. */
async function importedRun(count: number): Promise<StateDoc["run"]> {
  const lines = ["Vendor,Amount,Bill date,Memo,Address,City State ZIP"];
  for (let i = 1; i <= count; i++) {
    lines.push(`"Vendor ${i}, Inc.",${(i * 13.37).toFixed(2)},3/${(i % 28) + 1}/2026,Invoice ${i},${i} Main Street,"Springfield, IL 62701"`);
  }
  const read = await readPaymentsFile(new TextEncoder().encode(lines.join("\r\n")));
  if (!read.ok) throw new Error(read.message);
  const doc = { accounts: [Object.assign(newAccount(ACCOUNT.name), ACCOUNT)], activeId: "a1", checks: [], payees: [], micrFont: null, fonts: [], run: [] } as StateDoc;
  const rows = read.table.rows;
  const plan = planImport(doc, doc.accounts[0]!, rows, detectHeaderRow(rows), guessMapping(rows[0]!), "2026-03-01");
  if (plan.refused.length || plan.checks.length !== count) throw new Error("the bench's file did not import whole");
  addImported(doc, doc.accounts[0]!, plan, true);
  return doc.run;
}

// The page prints one check alone (the floor: the dialog's own cost) or the whole run, and
// writes the moment of its click; the bench watches for the dialog.
const script = (what: "one" | "run") => `(async () => {
  const until = async (ready) => { while (!ready()) await new Promise((r) => setTimeout(r, 5)); };
  const byId = (id) => document.getElementById(id);
  const type = (id, value) => { byId(id).value = value; byId(id).dispatchEvent(new Event("input", { bubbles: true })); };
  await until(() => byId("acctSelect").options.length > 0 && byId("runTable").querySelectorAll("tbody tr").length > 0);
  await document.fonts.ready;
  type("cPayee", "Single Check Co");
  type("cAmount", "12.34");
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 500)));
  console.log("BENCH " + JSON.stringify({ at: Date.now(), checks: byId("runTable").querySelectorAll("tbody tr").length }));
  byId(${JSON.stringify(what === "one" ? "btnPrint" : "btnPrintRun")}).click();
})();`;

interface Program {
  child: ChildProcess;
  next(): Promise<Record<string, number | string>>;
}

function start(home: string, what: "one" | "run"): Program {
  const file = path.join(home, "bench.js");
  writeFileSync(file, script(what));
  const child = spawn(testProgram, [`--run-after-load=${file}`, "--print-console"], { env: appEnvironment(home), stdio: ["ignore", "ignore", "pipe"] });
  const figures: Record<string, number | string>[] = [];
  let rest = "";
  child.stderr!.setEncoding("utf8").on("data", (chunk: string) => {
    if (process.env.BENCH_DEBUG) process.stderr.write(chunk);
    rest += chunk;
    const lines = rest.split("\n");
    rest = lines.pop()!;
    for (const line of lines) {
      const found = /BENCH (\{.*\})/.exec(line);
      if (found) figures.push(JSON.parse(found[1]!));
    }
  });
  return {
    child,
    next: async () => {
      const end = Date.now() + 180_000;
      while (!figures.length) {
        if (child.exitCode !== null || Date.now() > end) throw new Error("the program wrote no figure");
        await new Promise((r) => setTimeout(r, 5));
      }
      return figures.shift()!;
    },
  };
}

/** The print dialog's window, polled as fast as xdotool answers; the time it was first seen. */
async function printDialog(pid: number): Promise<{ id: string; seen: number }> {
  const end = Date.now() + 120_000;
  for (;;) {
    const id = visibleWindows("Print", pid)[0];
    if (id) return { id, seen: Date.now() };
    if (Date.now() > end) throw new Error("no print dialog appeared");
  }
}

let manager: ChildProcess | undefined;
test.beforeAll(async () => {
  manager = await startWindowManager(freshHome());
});
test.afterAll(async () => {
  await ended(manager);
});

test("Print run to the print dialog: 300 imported checks on three-per-page stock, against one check", async () => {
  test.setTimeout(30 * 60_000);
  const run = await importedRun(300);
  const one: number[] = [];
  const many: number[] = [];
  // Alternated, so that a machine busier for a while weighs on both alike.
  for (let i = 0; i < RUNS; i++) {
    for (const what of ["one", "run"] as const) {
      const program = start(freshHome(docWith([ACCOUNT], { run, prefs: ACCEPTED_PREFS })), what);
      try {
        const clicked = await program.next();
        if (clicked.checks !== 300) throw new Error(`the run held ${clicked.checks} checks`);
        const dialog = await printDialog(program.child.pid!);
        (what === "one" ? one : many).push(dialog.seen - Number(clicked.at));
      } finally {
        await ended(program.child);
      }
    }
  }
  const base = median(one);
  console.log(`Print check, 1 check, click → print dialog: median ${ms(base)} over ${one.length} (${one.map((t) => t.toFixed(0)).join(", ")})`);
  console.log(
    `Print run, 300 imported checks on 100 three-per-page sheets, click → print dialog: median ${ms(median(many))} over ${many.length} ` +
      `(${many.map((t) => t.toFixed(0)).join(", ")}), ${(median(many) / base).toFixed(1)}x one check`,
  );
});
