// The check run on the Write tab: Add to run beside Print check, the run's list under the form,
// Print run, and the dialog that confirms the printed run check by check.
import { esc, money } from "../state/arith";
import { A, commit, S } from "../state/store";
import { buildChecksSheet, sheetLayoutFor } from "../compose/sheet";
import { checksJobName } from "../compose/print";
import { all, byId } from "../shell/dom";
import { ask } from "../shell/ask";
import { renderPreview } from "../shell/render";
import { printAllowed } from "../shell/terms";
import type { CheckDraft, RunCheck } from "../state/types";
import { msg } from "./form";
import { liveRecord } from "./ledger";
import { pendingPrint } from "./pending";
import { bindPrintFlow, printThenAsk, type PrintFlow } from "./print-flow";
import {
  addToRun, checksPhrase, confirmRun, planSheets, removeFromRun, runMessage, runOf, runSummary,
  type RunJob, type SpoiledChoice,
} from "./run";
import { fitProblem, validate } from "./validate";
import { clearForm, draftToPrint, offeredNo, printAgainQuestion } from "./write";

type Field = HTMLInputElement | HTMLTextAreaElement;
const field = (id: string) => byId<Field>(id);

/** The line over the run follows the account's format and next position, which any edit may change. */
export function renderRunInfo(): void {
  const a = A();
  const run = runOf(S, a.id);
  byId("runInfo").textContent = run.length ? runSummary(a, run) : "";
}

export function renderRunList(): void {
  const a = A();
  const run = runOf(S, a.id);
  byId("runPanel").hidden = run.length === 0;
  if (!run.length) {
    byId("runTable").replaceChildren();
    return;
  }
  renderRunInfo();
  const total = run.reduce((sum, r) => sum + (Number.isFinite(r.amountCents) ? r.amountCents : 0), 0);
  const row = (r: RunCheck) => {
    const id = esc(r.id);
    return (
      `<tr><td>${esc(r.no)}</td><td>${esc(r.payee)}</td><td class="amt">$${esc(money(r.amountCents))}</td>` +
      `<td class="acts"><button type="button" class="link" data-runedit="${id}">Edit</button>` +
      `<button type="button" class="link danger" data-rundel="${id}">Remove</button></td></tr>`
    );
  };
  byId("runTable").innerHTML =
    `<thead><tr><th scope="col">No.</th><th scope="col">Payee</th><th scope="col" class="amt">Amount</th><th scope="col" aria-label="Actions"></th></tr></thead>` +
    `<tbody>${run.map(row).join("")}</tbody>` +
    `<tfoot><tr><td colspan="2">Total</td><td class="amt">$${esc(money(total))}</td><td></td></tr></tfoot>`;
}

async function addClicked(): Promise<void> {
  if (pendingPrint()) return;
  const a = A();
  // Two checks of one job cannot share a number.
  const inRun = (c: CheckDraft) => (runOf(S, a.id).some((r) => r.no === c.no) ? `Check ${c.no} is already in the run. Change the number.` : "");
  const c = await draftToPrint(a, inRun);
  if (!c || pendingPrint()) return;
  const savePayee = byId<HTMLInputElement>("cSavePayee").checked;
  commit((doc) => addToRun(doc, a, c, savePayee), ["run"]);
  clearForm();
  msg(`Check ${c.no} added to the run. Next check is ${offeredNo()}.`, "ok");
}

function removeClicked(id: string): void {
  if (pendingPrint()) return;
  const gone = commit((doc) => removeFromRun(doc, id), (out) => (out ? ["run"] : []));
  if (!gone) return;
  const moved = runOf(S, gone.acctId).some((r) => r.no === gone.no);
  msg(`The check to ${gone.payee} was taken out of the run.${moved ? " The checks after it moved up one number." : ""}`);
}

function editClicked(id: string): void {
  if (pendingPrint()) return;
  const r = runOf(S, A().id).find((x) => x.id === id);
  if (!r) return;
  commit((doc) => removeFromRun(doc, id), ["run"]);
  field("cNo").value = offeredNo();
  field("cDate").value = r.date;
  field("cPayee").value = r.payee;
  field("cAmount").value = Number.isFinite(r.amountCents) ? money(r.amountCents) : "";
  field("cMemo").value = r.memo;
  field("cAddr").value = r.address;
  field("cItems").value = r.itemsText;
  byId<HTMLInputElement>("cSavePayee").checked = r.savePayee;
  renderPreview();
  msg(`The check to ${r.payee} is back in the form. Add it to the run again when it's ready.`);
}

async function printRun(): Promise<void> {
  if (pendingPrint()) return;
  if (!printAllowed()) return;
  const a = A();
  const run = runOf(S, a.id);
  if (!run.length) return;
  for (const c of run) {
    const problem = validate(a, c) || fitProblem(sheetLayoutFor(a, c, "print").fit);
    if (problem) {
      msg(`Check ${c.no} in the run can't be printed yet. ${problem}`, "err");
      return;
    }
  }
  msg("");
  const again = run.filter((c) => liveRecord(S.checks, a.id, c.no)).map((c) => c.no);
  if (again.length) {
    const question = again.length === 1
      ? `Check ${again[0]} is already in the register for ${a.name}. Print it again?`
      : `${checksPhrase(again)} are already in the register for ${a.name}. Print them again?`;
    if (!(await ask(printAgainQuestion(question))) || pendingPrint()) return;
  }
  const job: RunJob = { acctId: a.id, checks: run.map((c) => ({ ...c })) };
  const sheets = planSheets(a, job.checks.length).map((sheet) =>
    buildChecksSheet(a, sheet.map((p) => ({ check: job.checks[p.index]!, slot: p.slot })), "print"),
  );
  printThenAsk(runFlow, { kind: "run", job }, sheets, checksJobName(job.checks.map((c) => c.no)));
}

function tickBoxes(): HTMLInputElement[] {
  return all<HTMLInputElement>("#runDlgList input[type=checkbox]");
}

function showSpoiledChoice(): void {
  byId("runSpoiled").hidden = tickBoxes().every((box) => box.checked);
}

const runFlow: PrintFlow<"run"> = {
  kind: "run",
  dialog: () => byId<HTMLDialogElement>("runDlg"),
  ask({ job }) {
    byId("runDlgList").innerHTML = job.checks
      .map((c, i) =>
        `<tr><td><input type="checkbox" checked data-runtick="${i}" aria-label="Check ${esc(c.no)} printed correctly"></td>` +
        `<td>${esc(c.no)}</td><td>${esc(c.payee)}</td><td class="amt">$${esc(money(c.amountCents))}</td></tr>`)
      .join("");
    for (const radio of all<HTMLInputElement>('#runSpoiled input[type=radio]')) radio.checked = radio.value === "reprint";
    showSpoiledChoice();
  },
  recordAnswer: "record",
  record({ job }) {
    const ticks = tickBoxes().map((box) => box.checked);
    const choice = all<HTMLInputElement>("#runSpoiled input[type=radio]").find((r) => r.checked)?.value as SpoiledChoice | undefined;
    const outcome = commit(
      (doc) => confirmRun(doc, job, ticks, choice ?? "reprint"),
      (done) => (done ? ["run", "checks", "nextNo", "payees"] : []),
    );
    if (outcome) msg(runMessage(outcome), "ok");
  },
  // A run that never reached the printer stays as it is, to print again.
  notPrinted: (outcome) =>
    outcome === "cancelled"
      ? "The print was cancelled, so nothing was recorded. The run is still here."
      : "The print failed, so nothing was recorded. The run is still here.",
  notRecorded: "Nothing recorded. The run keeps its checks and their numbers.",
};

export function bindRun(): void {
  byId("btnAddRun").addEventListener("click", addClicked);
  byId("btnPrintRun").addEventListener("click", printRun);
  byId("runTable").addEventListener("click", (e) => {
    const button = (e.target as Element).closest<HTMLElement>("[data-runedit],[data-rundel]");
    if (!button) return;
    const { runedit, rundel } = button.dataset;
    if (runedit !== undefined) editClicked(runedit);
    else if (rundel !== undefined) removeClicked(rundel);
  });
  bindPrintFlow(runFlow);
  byId("runDlgList").addEventListener("change", showSpoiledChoice);
}
