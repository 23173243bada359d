// Files the program reads that are not files: a copy and the print settings turned into FIFOs.
// Nothing waits on them. The copy is refused with its code, the print goes on with GTK's
// defaults, and the print settings are kept as a file again after it.
import { execFileSync } from "node:child_process";
import { existsSync, lstatSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { freshHome, pdfReadable, READY_TO_PRINT, runUntil, stateFile } from "./harness";

test("a FIFO as a copy and as the print settings: refused unread, and the program goes on", async () => {
  const home = freshHome(READY_TO_PRINT);
  const data = path.dirname(stateFile(home));
  mkdirSync(path.join(data, "backups"), { mode: 0o700 });
  execFileSync("mkfifo", [path.join(data, "backups", "pennaloft.1.json"), path.join(data, "print-settings.ini")]);
  const pdf = path.join(home, "out.pdf");
  const script = path.join(home, "fifo.js");
  writeFileSync(
    script,
    `(() => {
      const start = async () => {
        const number = document.getElementById("cNo");
        if (!number || number.value !== "1001") return void setTimeout(start, 100);
        const answer = await window.webkit.messageHandlers.pennaloft.postMessage({ cmd: "store_copy", args: { number: 1 } })
          .then(() => "answered", (error) => error.message);
        console.log("copy-answer " + answer);
        for (const [id, value] of [["cPayee", "Northwind Traders"], ["cAmount", "12.50"]]) {
          const field = document.getElementById(id);
          field.value = value;
          field.dispatchEvent(new Event("input", { bubbles: true }));
        }
        document.getElementById("btnPrint").click();
      };
      start();
    })();`,
  );
  const log = path.join(home, "program.log");
  const copyAnswer = (): string | undefined =>
    existsSync(log) ? readFileSync(log, "utf8").match(/copy-answer (\{.*\})/)?.[1] : undefined;
  await runUntil(
    home,
    [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`],
    () => copyAnswer() !== undefined && pdfReadable(pdf) && lstatSync(path.join(data, "print-settings.ini")).isFile(),
    "the copy or the print settings held the program up",
  );
  expect(JSON.parse(copyAnswer() ?? "{}")).toMatchObject({ code: "unreadable" });
  expect(JSON.parse(copyAnswer() ?? "{}").message).toContain("pipe");
  expect(readFileSync(path.join(data, "print-settings.ini"), "utf8")).toContain("[Print Settings]");
});
