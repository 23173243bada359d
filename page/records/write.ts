// The Write a check form and its print, confirm and record workflow.
import { money, toCents, today } from "../state/arith";
import { A, commit, S } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { buildSheet, sheetLayoutFor } from "../compose/sheet";
import { checksJobName } from "../compose/print";
import { byId, showTab } from "../shell/dom";
import { ask, type Question } from "../shell/ask";
import { renderPreview } from "../shell/render";
import { printAllowed } from "../shell/terms";
import { formCheck, messageEvent, msg } from "./form";
import { applyRecord, liveRecord, type PendingPrint } from "./ledger";
import { pendingPrint } from "./pending";
import { bindPrintFlow, printThenAsk, type PrintFlow } from "./print-flow";
import { nextFreeNo, runOf } from "./run";
import { DRAFT_FIELDS } from "./message-life";
import { fitRefusal, notPrintedMessage, refusalOf } from "./validate";

type Field = HTMLInputElement | HTMLTextAreaElement;
const field = (id: string) => byId<Field>(id);

export function renderPayees(): void {
  const list = byId("payeeList");
  list.replaceChildren(
    ...S.payees.map((p) => {
      const option = document.createElement("option");
      option.value = String(p.name ?? "");
      return option;
    }),
  );
}

/** The number the form offers: the account's next number, past any checks waiting in its run. */
export function offeredNo(): string {
  const a = A();
  return String(nextFreeNo(a, runOf(S, a.id)));
}

/** The number the check number box was last given, so that a number the user typed is told apart. */
let offered = "";

/**
 * The check number box follows the account's next number whenever what decides it changes (a
 * record, a run, the next number typed on Accounts, another account), unless the user typed
 * another number into it: that one stays until the form is cleared.
 */
export function showNextNo(): void {
  const box = field("cNo");
  const next = offeredNo();
  if (box.value === offered || box.value.trim() === "") box.value = next;
  offered = next;
}

export function clearForm(): void {
  for (const id of ["cPayee", "cAmount", "cMemo", "cAddr", "cItems"]) field(id).value = "";
  offered = offeredNo();
  field("cNo").value = offered;
  field("cDate").value = today();
  msg("");
  renderPreview();
}

export function record(p: PendingPrint): void {
  const a = commit((doc) => applyRecord(doc, p), (done) => (done ? ["checks", "nextNo", "payees"] : []));
  if (!a) return;
  clearForm();
  msg(`Check ${p.c.no} recorded. Next check is ${offeredNo()}.`, "ok");
}

const checkFlow: PrintFlow<"check"> = {
  kind: "check",
  dialog: () => byId<HTMLDialogElement>("dlg"),
  ask({ print: { c } }) {
    byId("dlgTitle").textContent = `Did check ${c.no} print correctly?`;
    byId("dlgBody").textContent =
      `$${money(c.amountCents)} to ${c.payee}. Recording it adds it to the register and moves to the next check number.`;
  },
  recordAnswer: "yes",
  record: (p) => record(p.print),
  notPrinted: notPrintedMessage,
  notRecorded: "Not recorded. The check number stays the same.",
};

/**
 * The form's draft when it may go to the printer for the account: a broken rule shows on the
 * form (a value that cannot print whole among them), and a number already in the register goes
 * again only when the user says so. `refuse`
 * adds a caller's own reason, tested after the rules and before the question.
 */
export async function draftToPrint(a: Account, refuse: (c: CheckDraft) => string = () => ""): Promise<CheckDraft | null> {
  const c = formCheck();
  const own = refuse(c);
  const problem = refusalOf(a, c) ?? fitRefusal(sheetLayoutFor(a, c, "print").fit) ?? (own ? { message: own } : null);
  if (problem) {
    msg(problem.message, "err", problem.field);
    // Where the fix is typed: the box at fault takes the focus, as a refused form does.
    if (problem.field) field(problem.field).focus();
    return null;
  }
  msg("");
  if (liveRecord(S.checks, a.id, c.no) && !(await ask(printAgainQuestion(`Check ${c.no} is already in the register for ${a.name}. Print it again?`)))) {
    return null;
  }
  return c;
}

/** The question before printing numbers that are already in the register. */
export function printAgainQuestion(title: string): Question {
  return {
    title,
    body: ["Printing again makes a second check with the same number, which a bank would pay as well."],
    confirm: "Print Again",
  };
}

export async function printCheck(): Promise<void> {
  // One pending print: a second press before the answer would replace what gets recorded.
  if (pendingPrint()) return;
  if (!printAllowed()) return;
  const a = A();
  const c = await draftToPrint(a);
  // The question may have been open while another print started.
  if (!c || pendingPrint()) return;
  const print: PendingPrint = { acctId: a.id, c, savePayee: byId<HTMLInputElement>("cSavePayee").checked };
  printThenAsk(checkFlow, { kind: "check", print }, buildSheet(a, c, "print"), checksJobName([c.no]));
}

function isPrintShortcut(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "p";
}

export function bindWrite(): void {
  byId("btnPrint").addEventListener("click", printCheck);
  bindPrintFlow(checkFlow);
  byId("btnClear").addEventListener("click", clearForm);
  for (const id of DRAFT_FIELDS) field(id).addEventListener("input", () => messageEvent({ kind: "edit", field: id }));
  // A form for its structure only: Enter in a field must not send the page anywhere.
  byId("btnPrint").closest("form")?.addEventListener("submit", (e) => e.preventDefault());

  field("cPayee").addEventListener("change", () => {
    const name = field("cPayee").value.trim().toLowerCase();
    const saved = S.payees.find((p) => String(p.name ?? "").toLowerCase() === name);
    const addr = field("cAddr");
    if (saved && saved.address && !addr.value.trim()) {
      addr.value = saved.address;
      renderPreview();
    }
  });

  field("cAmount").addEventListener("blur", () => {
    const box = field("cAmount");
    const cents = toCents(box.value);
    if (Number.isFinite(cents) && cents > 0) box.value = money(cents);
  });

  document.addEventListener("keydown", (e) => {
    if (!isPrintShortcut(e)) return;
    e.preventDefault();
    if (!byId("tab-write").classList.contains("on")) showTab("write");
    printCheck();
  });
}
