// The Write a check form and its print, confirm and record workflow.
import { money, toCents, today } from "../state/arith";
import { A, S, saveNow } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { buildSheet, sheetLayoutFor } from "../compose/sheet";
import { checksJobName, onLatePrintFailure, printSheet, type PrintOutcome } from "../compose/print";
import { byId, showTab } from "../shell/dom";
import { fillForms, renderAcctSelect, renderPreview, renderRegister } from "../shell/render";
import { printAllowed } from "../shell/terms";
import { formCheck, msg } from "./form";
import { applyRecord, liveRecord, type PendingPrint } from "./ledger";
import { pendingPrint, setPending, takePending } from "./pending";
import { nextFreeNo, runOf } from "./run";
import { fitProblem, notPrintedMessage, validate } from "./validate";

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

/** The check number box follows the account's next number whenever the forms are redrawn. */
export function showNextNo(): void {
  field("cNo").value = offeredNo();
}

export function clearForm(): void {
  for (const id of ["cPayee", "cAmount", "cMemo", "cAddr", "cItems"]) field(id).value = "";
  field("cNo").value = offeredNo();
  field("cDate").value = today();
  msg("");
  renderPreview();
}

export function record(p: PendingPrint): void {
  const a = applyRecord(S, p);
  if (!a) return;
  void saveNow();
  renderPayees();
  renderRegister();
  renderAcctSelect();
  fillForms();
  clearForm();
  msg(`Check ${p.c.no} recorded. Next check is ${a.nextNo}.`, "ok");
}

function confirmDialog(): HTMLDialogElement {
  return byId<HTMLDialogElement>("dlg");
}

function askIfPrinted(outcome: PrintOutcome): void {
  const p = pendingPrint();
  if (p?.kind !== "check") return;
  // Only a print that may have come out is worth the question; one that did not records nothing.
  if (outcome === "cancelled" || outcome === "failed") {
    takePending("check");
    msg(notPrintedMessage(outcome));
    return;
  }
  const { c } = p.print;
  byId("dlgTitle").textContent = `Did check ${c.no} print correctly?`;
  byId("dlgBody").textContent =
    `$${money(c.amountCents)} to ${c.payee}. Recording it adds it to the register and moves to the next check number.`;
  const dlg = confirmDialog();
  if (dlg.open) return;
  // Escape leaves the return value of the previous showing in place; a stale "yes" must not
  // record this print.
  dlg.returnValue = "";
  dlg.showModal();
}

/**
 * The form's draft when it may go to the printer for the account: a broken rule shows on the
 * form (a value that cannot print whole among them), and a number already in the register goes
 * again only when the user says so. `refuse`
 * adds a caller's own reason, tested after the rules and before the question.
 */
export function draftToPrint(a: Account, refuse: (c: CheckDraft) => string = () => ""): CheckDraft | null {
  const c = formCheck();
  const problem = validate(a, c) || fitProblem(sheetLayoutFor(a, c, "print").fit) || refuse(c);
  if (problem) {
    msg(problem, "err");
    return null;
  }
  msg("");
  if (liveRecord(S.checks, a.id, c.no) &&
      !window.confirm(`Check ${c.no} is already in the register for ${a.name}. Print it again?`)) {
    return null;
  }
  return c;
}

export function printCheck(): void {
  // One pending print: a second press before the answer would replace what gets recorded.
  if (pendingPrint()) return;
  if (!printAllowed()) return;
  const a = A();
  const c = draftToPrint(a);
  if (!c) return;
  const sheet = buildSheet(a, c, "print");
  const print: PendingPrint = { acctId: a.id, c, savePayee: byId<HTMLInputElement>("cSavePayee").checked };
  setPending({ kind: "check", print });
  printSheet(sheet, checksJobName([c.no]), askIfPrinted);
}

function onConfirmClosed(): void {
  const p = takePending("check")?.print;
  if (confirmDialog().returnValue === "yes") {
    if (p) record(p);
  } else if (p) {
    msg("Not recorded. The check number stays the same.");
  }
}

function isPrintShortcut(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "p";
}

export function bindWrite(): void {
  byId("btnPrint").addEventListener("click", printCheck);
  onLatePrintFailure(() => {
    const dlg = confirmDialog();
    if (!dlg.open || pendingPrint()?.kind !== "check") return;
    takePending("check");
    dlg.close("");
    msg(notPrintedMessage("failed"));
  });
  byId("btnClear").addEventListener("click", clearForm);
  // A form for its structure only: Enter in a field must not send the page anywhere.
  byId("btnPrint").closest("form")?.addEventListener("submit", (e) => e.preventDefault());

  const dlg = confirmDialog();
  for (const button of dlg.querySelectorAll<HTMLButtonElement>("button[value]")) {
    button.addEventListener("click", () => dlg.close(button.value));
  }
  dlg.addEventListener("close", onConfirmClosed);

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
