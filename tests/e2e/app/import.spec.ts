// Import payments in the real program: the page asks the host, the host's Open dialog chooses a
// file, its bytes reach the page, and the checks land in the run and in the state file.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import { ended, freshHome, pdfReadable, repoRoot, startProgram, stateFile, testProgram, waitFor, windowTitled } from "./harness";

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
});

const ACCOUNT = { id: "a1", name: "Harbor Studio", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1001, layout: "three" };

/** 300 payments as a spreadsheet program on Windows writes them: Windows-1252, CR LF. */
function payments(): Buffer {
  const lines = ["Vendor,Amount,Bill date,Memo"];
  for (let i = 1; i <= 300; i++) lines.push(`"Café ${String(i).padStart(3, "0")}, LLC","${(i * 10.25).toFixed(2)}",3/${(i % 28) + 1}/2026,Order ${i}`);
  return Buffer.from(lines.join("\r\n") + "\r\n", "latin1");
}

test("Import payments goes through the host's Open dialog: 300 checks from a Windows CSV in the run and the state file", async () => {
  const home = freshHome(docWith([ACCOUNT], { prefs: ACCEPTED_PREFS }));
  const file = path.join(home, "bills.csv");
  writeFileSync(file, payments());
  // The page presses its own buttons once start-up has read the state file, and Add as soon as
  // the mapping dialog shows the file.
  const script = path.join(home, "import.js");
  writeFileSync(
    script,
    `const timer = setInterval(() => {
      if (!document.querySelector("#acctSelect option")?.textContent?.includes("Harbor")) return;
      clearInterval(timer);
      document.getElementById("btnImport").click();
      const added = setInterval(() => {
        if (!document.getElementById("impDlg").open) return;
        clearInterval(added);
        console.log("import: " + document.getElementById("impSource").textContent + " | " + document.getElementById("impSummary").textContent);
        document.getElementById("btnImpAdd").click();
      }, 100);
    }, 100);`,
  );
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home, home);
  try {
    const dialog = await windowTitled("Import payments");
    // GTK's Open dialog takes a typed path in its location entry.
    execFileSync("xdotool", ["key", "--window", dialog, "ctrl+l"]);
    execFileSync("xdotool", ["type", "--window", dialog, file]);
    execFileSync("xdotool", ["key", "--window", dialog, "Return"]);
    const run = () => {
      const doc = JSON.parse(readFileSync(stateFile(home), "utf8"));
      return (doc.run ?? []) as Array<{ no: string; payee: string; amountCents: number; date: string; memo: string }>;
    };
    await waitFor(() => run().length > 0, 30_000, "the imported checks did not reach the state file");
    const checks = run();
    expect(checks).toHaveLength(300);
    expect(checks[0]).toMatchObject({ no: "1001", payee: "Café 001, LLC", amountCents: 1025, date: "2026-03-02", memo: "Order 1" });
    expect(checks[299]).toMatchObject({ no: "1300", payee: "Café 300, LLC", amountCents: 307500, date: "2026-03-21", memo: "Order 300" });
    const log = readFileSync(path.join(home, "program.log"), "utf8");
    expect(log).toContain("import: bills.csv: Comma-separated text, double quotes, Windows-1252, 301 rows. | 300 checks are ready to add to the run, numbered 1001 to 1300.");
  } finally {
    await ended(program);
  }
});

function today(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

test("20 payments from an .xlsx: imported through the Open dialog, printed as one job, and sent in a Positive Pay file with its header and trailer", async () => {
  const home = freshHome(docWith([{ ...ACCOUNT, ppTemplateId: "fixed-ht" }], { prefs: ACCEPTED_PREFS }));
  const workbook = path.join(repoRoot, "tests/fixtures/import/twenty.xlsx");
  const pdf = path.join(home, "run.pdf");
  const script = path.join(home, "steps.js");
  writeFileSync(
    script,
    `(async () => {
      const until = async (ready) => { while (!ready()) await new Promise((r) => setTimeout(r, 50)); };
      const byId = (id) => document.getElementById(id);
      await until(() => byId("acctSelect").options.length > 0);
      byId("btnImport").click();
      await until(() => byId("impDlg").open);
      console.log("import: " + byId("impSource").textContent + " | " + byId("impSummary").textContent);
      byId("btnImpAdd").click();
      await until(() => byId("runTable").querySelectorAll("tbody tr").length === 20);
      byId("btnPrintRun").click();
      await until(() => byId("runDlg").open);
      document.querySelector('#runDlg button[value="record"]').click();
      await until(() => byId("runPanel").hidden);
      document.querySelector('[data-tab="register"]').click();
      byId("btnPosPay").click();
      byId("btnPpExport").click();
    })();`,
  );
  const program = startProgram(testProgram, [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`], home, home);
  try {
    const open = await windowTitled("Import payments");
    execFileSync("xdotool", ["key", "--window", open, "ctrl+l"]);
    execFileSync("xdotool", ["type", "--window", open, workbook]);
    execFileSync("xdotool", ["key", "--window", open, "Return"]);
    const save = await windowTitled("Save file");
    execFileSync("xdotool", ["key", "--window", save, "Return"]);
    const file = path.join(home, `Harbor_Studio_positive-pay_${today()}.txt`);
    await waitFor(() => existsSync(file) && readFileSync(file).length > 0, 30_000, "the Positive Pay file was not written");

    expect(readFileSync(path.join(home, "program.log"), "utf8")).toContain(
      'import: twenty.xlsx: Excel workbook, sheet "March", 21 rows. | 20 checks are ready to add to the run, numbered 1001 to 1020.',
    );
    // Seven Letter pages of three checks, the last with two.
    expect(pdfReadable(pdf)).toBe(true);
    expect(execFileSync("pdfinfo", [pdf], { encoding: "utf8" })).toMatch(/^Pages:\s+7$/m);
    const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    expect(text).toContain("Supplier 20");

    const [y, m, d] = today().split("-");
    const lines = readFileSync(file, "latin1").split("\r\n");
    expect(lines.pop()).toBe("");
    expect(lines).toHaveLength(22);
    expect(new Set(lines.map((l) => l.length))).toEqual(new Set([80]));
    expect(lines[0]).toBe(`H000123456789${m}${d}${y}`.padEnd(80));
    expect(lines[1]).toBe(["D", "000123456789", "0000001001", "000000001111", "03012026", "I", "Supplier 01".padEnd(36)].join(""));
    // Twenty checks for 11.11 × (1 + 2 + … + 20) = $2,333.10.
    expect(lines[21]).toBe("T000123456789" + "00000020" + "000000233310".padEnd(59));
  } finally {
    await ended(program);
  }
});
