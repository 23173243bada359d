// A check run: checks written one after another into the active account's run, printed together
// in one job (several to a sheet on the multi-check formats) and then confirmed check by check.
// Which check lands where, which numbers they carry and what a confirmation writes into the
// document are decided here, without the DOM.
import { money } from "../state/arith";
import { sameId, storedNumber, uid } from "../state/doc";
import { topsFor } from "../compose/geometry";
import type { Account, CheckDraft, RunCheck, StateDoc } from "../state/types";
import { applyRecord, draftFields, isMultiCheck, liveRecord } from "./ledger";

/** The checks of one print of a run, as they went to the printer. */
export interface RunJob {
  acctId: string;
  checks: RunCheck[];
}

/** Where one check of a job goes: its sheet is the list it is in, `slot` its position there. */
export interface Placement {
  /** Index into the job's checks. */
  index: number;
  /** The position on a sheet of several checks; none on formats with one check to a sheet. */
  slot: number | undefined;
}

/** What an unticked check becomes: kept for a new print with a new number, or left out for good. */
export type SpoiledChoice = "reprint" | "drop";

export interface RunOutcome {
  account: Account;
  recorded: string[];
  voided: string[];
  /** The spoiled checks still in the run, with their new numbers. */
  kept: RunCheck[];
  /** The number the form offers next: past the account's next number and every check still in its run. */
  next: number;
}

export function runOf(doc: Pick<StateDoc, "run">, acctId: string): RunCheck[] {
  return (doc.run ?? []).filter((r) => sameId(r.acctId, acctId));
}

/**
 * The number the form offers next: the account's next number, or past every number already
 * waiting in its run, so a check added after the run does not take one of the run's numbers.
 * With an empty run this is the account's next number, as for a single check.
 */
export function nextFreeNo(a: Pick<Account, "nextNo">, run: readonly RunCheck[]): number {
  let n = Math.max(1, Math.floor(storedNumber(a.nextNo, 1)));
  for (const r of run) if (/^[0-9]+$/.test(r.no)) n = Math.max(n, Number(r.no) + 1);
  return n;
}

export function addToRun(doc: StateDoc, a: Account, c: CheckDraft, savePayee: boolean): RunCheck {
  const entry: RunCheck = { id: uid(), acctId: a.id, ...draftFields(c), savePayee };
  (doc.run ??= []).push(entry);
  return entry;
}

/**
 * Takes a check out of the run. The checks after it move up one number each, so the run keeps
 * its numbers less the last one: the run never prints with a hole in its numbering, which on
 * pre-numbered paper would put every later check on a sheet bearing another number.
 */
export function removeFromRun(doc: StateDoc, id: string): RunCheck | null {
  const run = doc.run ?? [];
  const at = run.findIndex((r) => r.id === id);
  if (at < 0) return null;
  const gone = run[at]!;
  const mine = runOf(doc, gone.acctId);
  const k = mine.indexOf(gone);
  for (let j = mine.length - 1; j > k; j--) mine[j]!.no = mine[j - 1]!.no;
  run.splice(at, 1);
  return gone;
}

function sheetSlots(a: Account): number {
  return topsFor(a).length || 3;
}

/**
 * Which sheet and position each of `count` checks prints on. On the multi-check formats the
 * checks fill the positions in order from the account's next position, a new sheet after the
 * bottom one; on the others every check has a sheet of its own.
 */
export function planSheets(a: Account, count: number): Placement[][] {
  if (!isMultiCheck(a)) return Array.from({ length: count }, (_, index) => [{ index, slot: undefined }]);
  const slots = sheetSlots(a);
  let slot = Math.min(Math.max(0, Math.floor(storedNumber(a.slot))), slots - 1);
  const sheets: Placement[][] = [];
  let sheet: Placement[] = [];
  for (let index = 0; index < count; index++) {
    sheet.push({ index, slot });
    if (++slot === slots) {
      sheets.push(sheet);
      sheet = [];
      slot = 0;
    }
  }
  if (sheet.length) sheets.push(sheet);
  return sheets;
}

/**
 * Writes the user's answer about a printed run into the document. Every check of the job is
 * recorded as a single print would record it (register, next number, sheet position, payee);
 * an unticked one is then voided, since its number went to the printer on a spoiled check. With
 * "reprint" the unticked checks stay in the run under the next free numbers; the others leave it.
 * Null when the account is gone.
 */
export function confirmRun(
  doc: StateDoc,
  job: RunJob,
  printedOk: readonly boolean[],
  spoiled: SpoiledChoice,
  now: Date = new Date(),
): RunOutcome | null {
  const a = doc.accounts.find((x) => sameId(x.id, job.acctId));
  if (!a) return null;
  const recorded: string[] = [];
  const voided: string[] = [];
  const keptIds = new Set<string>();
  job.checks.forEach((c, i) => {
    applyRecord(doc, { acctId: a.id, c, savePayee: c.savePayee }, now);
    if (printedOk[i]) {
      recorded.push(c.no);
      return;
    }
    const written = liveRecord(doc.checks, a.id, c.no);
    if (written) written.status = "void";
    voided.push(c.no);
    if (spoiled === "reprint") keptIds.add(c.id);
  });

  const jobIds = new Set(job.checks.map((c) => c.id));
  doc.run = (doc.run ?? []).filter((r) => !jobIds.has(r.id) || keptIds.has(r.id));
  const kept = runOf(doc, a.id).filter((r) => keptIds.has(r.id));
  const others = runOf(doc, a.id).filter((r) => !keptIds.has(r.id));
  let n = nextFreeNo(a, others);
  for (const r of kept) r.no = String(n++);
  return { account: a, recorded, voided, kept, next: nextFreeNo(a, runOf(doc, a.id)) };
}

/** "1001", "1001 and 1002", "1001, 1002 and 1004". */
export function numberList(numbers: readonly string[]): string {
  if (numbers.length <= 1) return numbers.join("");
  return `${numbers.slice(0, -1).join(", ")} and ${numbers[numbers.length - 1]}`;
}

/** "Check 1001" or "Checks 1001 and 1002". */
export function checksPhrase(numbers: readonly string[]): string {
  return `${numbers.length === 1 ? "Check" : "Checks"} ${numberList(numbers)}`;
}

/** The form's line after a confirmed run. */
export function runMessage(o: RunOutcome): string {
  const parts: string[] = [];
  if (o.recorded.length) parts.push(`${checksPhrase(o.recorded)} recorded.`);
  if (o.voided.length) parts.push(`${checksPhrase(o.voided)} recorded as void (spoiled in printing).`);
  if (o.kept.length) {
    const one = o.kept.length === 1;
    parts.push(`${one ? "It stays" : "They stay"} in the run as ${numberList(o.kept.map((r) => r.no))}, to print again.`);
  }
  // The number the form offers, which checks kept in the run have moved past the account's own.
  parts.push(`Next check is ${o.next}.`);
  return parts.join(" ");
}

const POSITIONS = ["top", "middle", "bottom"];

/** The line over the run: how many checks, their total and the sheets they will take. */
export function runSummary(a: Account, run: readonly RunCheck[]): string {
  const count = run.length;
  const total = run.reduce((sum, r) => sum + (Number.isFinite(r.amountCents) ? r.amountCents : 0), 0);
  const checks = `${count} ${count === 1 ? "check" : "checks"}, $${money(total)}`;
  const sheets = planSheets(a, count).length;
  const onSheets = `${sheets} ${sheets === 1 ? "sheet" : "sheets"}`;
  if (!isMultiCheck(a)) return `${checks}. Prints on ${onSheets}, one check to a sheet.`;
  const start = POSITIONS[planSheets(a, 1)[0]![0]!.slot ?? 0] ?? "top";
  return `${checks}. Prints on ${onSheets}, starting at the ${start} position.`;
}
