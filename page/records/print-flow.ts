// The one road from Print to the register, for a single check and for a run alike: print, hear
// from the printer how it ended, ask whether what came out is right, and record what the user
// confirms. Only a print that may have come out is worth the question; one the host reports as
// cancelled or failed records nothing and says so.
import { onLatePrintFailure, printSheet, type PrintOutcome } from "../compose/print";
import { msg } from "./form";
import { pendingPrint, setPending, takePending, type Pending } from "./pending";

/** What differs between printing one check and printing a run. */
export interface PrintFlow<K extends Pending["kind"]> {
  kind: K;
  dialog: () => HTMLDialogElement;
  /** Fills the question with what went to paper. */
  ask(p: Extract<Pending, { kind: K }>): void;
  /** The dialog's answer that records. */
  recordAnswer: string;
  /** Records what the dialog confirmed, through the store's commit, and tells the user. */
  record(p: Extract<Pending, { kind: K }>): void;
  /** What the status line says when the print never came out. */
  notPrinted(outcome: "cancelled" | "failed"): string;
  /** What it says when the user answered that nothing is to be recorded. */
  notRecorded: string;
}

const flows: Array<PrintFlow<Pending["kind"]>> = [];

/** Sends the pending print to the printer; the flow's question follows the printer's answer. */
export function printThenAsk<K extends Pending["kind"]>(flow: PrintFlow<K>, pending: Extract<Pending, { kind: K }>, sheets: HTMLElement | readonly HTMLElement[], jobName: string): void {
  setPending(pending);
  printSheet(sheets, jobName, (outcome) => heard(flow, outcome));
}

function heard<K extends Pending["kind"]>(flow: PrintFlow<K>, outcome: PrintOutcome): void {
  const p = pendingPrint();
  if (p?.kind !== flow.kind) return;
  if (outcome === "cancelled" || outcome === "failed") {
    takePending(flow.kind);
    msg(flow.notPrinted(outcome));
    return;
  }
  const dialog = flow.dialog();
  if (dialog.open) return;
  flow.ask(p as Extract<Pending, { kind: K }>);
  // Escape leaves the previous showing's answer in place; a stale "record" must not record this print.
  dialog.returnValue = "";
  dialog.showModal();
}

function answered<K extends Pending["kind"]>(flow: PrintFlow<K>): void {
  const p = takePending(flow.kind);
  if (!p) return;
  if (flow.dialog().returnValue === flow.recordAnswer) flow.record(p);
  else msg(flow.notRecorded);
}

/** Wires a flow's dialog: its buttons answer, closing it records or not. */
export function bindPrintFlow<K extends Pending["kind"]>(flow: PrintFlow<K>): void {
  const dialog = flow.dialog();
  for (const button of dialog.querySelectorAll<HTMLButtonElement>("button[value]")) {
    button.addEventListener("click", () => dialog.close(button.value));
  }
  dialog.addEventListener("close", () => answered(flow));
  flows.push(flow as unknown as PrintFlow<Pending["kind"]>);
  if (flows.length === 1) onLatePrintFailure(lateFailure);
}

/** A job that failed after its dialog said Print: the question it raised is withdrawn. */
function lateFailure(): void {
  const p = pendingPrint();
  const flow = flows.find((f) => f.kind === p?.kind);
  if (!flow || !flow.dialog().open) return;
  takePending(flow.kind);
  flow.dialog().close("");
  msg(flow.notPrinted("failed"));
}
