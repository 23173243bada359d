// How a print ended, as the desktop program tells the page: a check is asked about (and can be
// recorded) only when it may have come out of the printer.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ended, freshHome, READY_TO_PRINT, stateFile, runUntil } from "./harness";

// Fills the form once the page has, prints, and reports what the page did next as the saved
// document: the form's message, whether the question opened, and the register.
const SCRIPT = `(() => {
  const set = (id, v) => { const e = document.getElementById(id); e.value = v; e.dispatchEvent(new Event("input", { bubbles: true })); };
  const ready = () => document.getElementById("cNo") && document.getElementById("cNo").value === "1001";
  const report = () => {
    const msg = document.getElementById("formMsg").textContent;
    const asked = document.getElementById("dlg").open;
    if (!msg && !asked) return void setTimeout(report, 100);
    window.webkit.messageHandlers.pennaloft.postMessage({ cmd: "store_save", args: { document: JSON.stringify({ outcome: true, msg, asked, focus: asked ? document.activeElement.value : "" }) } });
  };
  const start = () => {
    if (!ready()) return void setTimeout(start, 100);
    set("cPayee", "Northwind Traders");
    set("cAmount", "12.50");
    document.getElementById("btnPrint").click();
    report();
  };
  start();
})();`;

const cases: Array<[string, (home: string) => string[], { msg: string; asked: boolean; focus: string }]> = [
  ["cancelled in the print dialog: nothing asked, nothing recorded", () => ["--cancel-prints"],
    { msg: "The print was cancelled, so nothing was recorded. The check number stays the same.", asked: false, focus: "" }],
  ["sent to the printer: the question comes, on the answer that records nothing", (home) => [`--print-to-pdf=${path.join(home, "out.pdf")}`],
    { msg: "", asked: true, focus: "no" }],
];

for (const [name, args, expected] of cases) {
  test(`a print ${name}`, async () => {
    const home = freshHome(READY_TO_PRINT);
    const state = stateFile(home);
    const script = path.join(home, "print.js");
    writeFileSync(script, SCRIPT);
    await runUntil(home, [...args(home), `--run-after-load=${script}`],
      () => existsSync(state) && readFileSync(state, "utf8").includes('"outcome":true'), "the page did not report");
    const { msg, asked, focus } = JSON.parse(readFileSync(state, "utf8"));
    expect({ msg, asked, focus }).toEqual(expected);
  });
}
