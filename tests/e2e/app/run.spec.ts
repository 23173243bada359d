// A check run through the real program: five checks written on the Write tab, printed by
// WebKitGTK in one job into a PDF, and confirmed with one check spoiled. WebKit ignores
// window.print() in a view driven by WebDriver, so the test build runs the user's steps as a
// script after the first load and prints into a file instead of opening the print dialog.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import { freshHome, stateFile, pdfReadable, testProgram, runUntil } from "./harness";

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
});

const PAYEES = ["Northwind Paper", "Blue Harbor Ice", "Cedar Print Shop", "Dockside Fuel", "Eastgate Sails"];

const STEPS = `(async () => {
  const until = async (ready) => { while (!ready()) await new Promise((r) => requestAnimationFrame(r)); };
  const byId = (id) => document.getElementById(id);
  const type = (id, value) => { byId(id).value = value; byId(id).dispatchEvent(new Event("input", { bubbles: true })); };
  await until(() => byId("acctSelect").options.length > 0);
  for (const [i, payee] of ${JSON.stringify(PAYEES)}.entries()) {
    type("cPayee", payee);
    type("cAmount", (i + 1) + "00.25");
    byId("btnAddRun").click();
    await until(() => byId("runTable").querySelectorAll("tbody tr").length === i + 1);
  }
  byId("btnPrintRun").click();
  await until(() => byId("runDlg").open);
  byId("runDlgList").querySelectorAll("input")[2].click();
  document.querySelector('#runSpoiled input[value="drop"]').click();
  document.querySelector('#runDlg button[value="record"]').click();
})();`;

test("five checks in one job on two Letter pages, four recorded and one voided", async () => {
  const account = {
    id: "a1", name: "Harbor Studio", bankName: "First Coastal Bank", stock: "blank", layout: "three", slot: 0,
    routing: "011000015", acct: "123456789", nextNo: 1001,
  };
  const home = freshHome(docWith([account], { prefs: ACCEPTED_PREFS }));
  const state = stateFile(home);
  const pdf = path.join(home, "run.pdf");
  const script = path.join(home, "run.js");
  writeFileSync(script, STEPS);

  const stored = () => JSON.parse(readFileSync(state, "utf8"));
  await runUntil(home, [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`], () => pdfReadable(pdf) && stored().checks.length === 5,
    "the run was not printed and confirmed");

  expect(execFileSync("pdfinfo", [pdf], { encoding: "utf8" })).toMatch(/^Pages:\s+2$/m);
  const pages = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" }).split("\f");
  const numbers = (text: string) => [...text.matchAll(/Harbor Studio .* (100[1-5])$/gm)].map((m) => m[1]);
  expect([numbers(pages[0]!), numbers(pages[1]!)]).toEqual([["1001", "1002", "1003"], ["1004", "1005"]]);

  const doc = stored();
  expect(doc.checks.map((r: { no: string; payee: string; status: string }) => `${r.no} ${r.payee} ${r.status}`)).toEqual(
    PAYEES.map((payee, i) => `${1001 + i} ${payee} ${i === 2 ? "void" : "printed"}`));
  expect(doc.accounts[0]).toMatchObject({ nextNo: 1006, slot: 2 });
  expect(doc.run).toEqual([]);
  expect(doc.payees.map((p: { name: string }) => p.name)).toEqual([...PAYEES].sort());
});
