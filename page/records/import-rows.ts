// The rows of a payments file checked one by one before any goes into the run: amounts read
// strictly (never rounded), dates in the spellings a spreadsheet writes, payees cleaned as a
// typed one is, check numbers that are free, and checks that look already written flagged.
// Then the valid rows go into the run all together, or none do. No DOM here.
import { fmtDate, money } from "../state/arith";
import { sameId } from "../state/doc";
import type { Account, CheckDraft, RunCheck, StateDoc } from "../state/types";
import type { ImportField, ImportMapping } from "./import-map";
import { liveRecord, upsertPayee } from "./ledger";
import { addToRun, nextFreeNo, runOf } from "./run";
import { TOO_LARGE_CENTS } from "./validate";

export type Parsed<T> = { ok: true; value: T } | { ok: false; reason: string };

const ok = <T>(value: T): Parsed<T> => ({ ok: true, value });
const no = <T>(reason: string): Parsed<T> => ({ ok: false, reason });

// A US amount: digits with or without thousands separators every three, cents optional.
const GROUPED = /^[0-9]{1,3}(,[0-9]{3})+(\.[0-9]+)?$/;
const PLAIN = /^[0-9]*(\.[0-9]+)?$/;

/**
 * An amount in whole cents, or why it is refused. "$1,234.50", "1234.5" and "$ 12" are read;
 * a negative or zero amount, more than two decimals and anything else are refused, never rounded.
 */
export function parseAmount(text: string): Parsed<number> {
  const raw = text.trim();
  if (raw === "") return no("There is no amount.");
  // Spreadsheets write a negative amount as -12.00, -$12.00, $-12.00, (12.00) or 12.00-.
  let body = raw;
  let negative = false;
  const strip = (re: RegExp, sign: boolean) => {
    const m = re.exec(body);
    if (!m) return;
    body = (m[1] ?? "").trim();
    negative ||= sign;
  };
  strip(/^\((.*)\)$/, true);
  strip(/^-(.*)$/, true);
  strip(/^\$(.*)$/, false);
  strip(/^-(.*)$/, true);
  strip(/^(.*)-$/, true);
  if (!(GROUPED.test(body) || (PLAIN.test(body) && body !== "" && body !== "."))) {
    return no(`"${raw}" isn't an amount in dollars and cents, like 1,234.56.`);
  }
  const [whole = "", fraction = ""] = body.replace(/,/g, "").split(".");
  if (fraction.length > 2) return no(`The amount "${raw}" has more than two decimal places, so it would have to be rounded. Correct it in the file.`);
  const cents = Number(whole || "0") * 100 + Number((fraction + "00").slice(0, 2));
  if (cents === 0) return no(`The amount "${raw}" is zero. A check can only be for more than zero.`);
  if (negative) return no(`The amount "${raw}" is negative. A check can only be for more than zero.`);
  if (cents >= TOO_LARGE_CENTS) return no(`The amount "${raw}" is too large for one check.`);
  return ok(cents);
}

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

function monthOf(name: string): number {
  const key = name.toLowerCase().slice(0, 3);
  const full = ["january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november", "december"];
  const at = MONTHS.indexOf(key);
  if (at < 0) return 0;
  // "Mar", "Mar." and "March" are the month; "Marchx" is not.
  const word = name.toLowerCase().replace(/\.$/, "");
  return word === MONTHS[at] || word === full[at] || (at === 8 && word === "sept") ? at + 1 : 0;
}

function fullYear(text: string): number {
  const n = Number(text);
  // Two-digit years are this century's, as spreadsheet programs read them up to 2029.
  return text.length === 2 ? 2000 + n : n;
}

function isoOf(y: number, m: number, d: number): string {
  return `${String(y).padStart(4, "0")}-${String(m).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
}

function calendarDay(y: number, m: number, d: number, raw: string): Parsed<string> {
  const date = new Date(Date.UTC(y, m - 1, d));
  if (m < 1 || m > 12 || d < 1 || date.getUTCMonth() !== m - 1 || date.getUTCDate() !== d) {
    return no(`"${raw}" is no day of the calendar.`);
  }
  if (y < 1990 || y > 2099) return no(`The date "${raw}" is not between 1990 and 2099.`);
  return ok(isoOf(y, m, d));
}

// Excel counts days from 1899-12-30 (its day 60 is a 29 February 1900 that never was, so the
// count from that day on is right for every day a check can carry). 32874 is 1990-01-01 and
// 73415 is 2099-12-31.
const SERIAL_FIRST = 32874;
const SERIAL_LAST = 73415;

/** An Excel serial day number as a date, the time of day dropped. */
export function serialDate(serial: number): string {
  const d = new Date(Date.UTC(1899, 11, 30) + Math.floor(serial) * 86_400_000);
  return isoOf(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate());
}

const TIME = String.raw`(?:[ T][0-9]{1,2}:[0-9]{2}(?::[0-9]{2}(?:\.[0-9]+)?)?(?: ?[AaPp][Mm])?Z?)?`;
const ISO = new RegExp(String.raw`^([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})${TIME}$`);
const US = new RegExp(String.raw`^([0-9]{1,2})[-/.]([0-9]{1,2})[-/.]([0-9]{4}|[0-9]{2})${TIME}$`);
const COMPACT = /^([0-9]{4})([0-9]{2})([0-9]{2})$/;
const DAY_MON_YEAR = /^([0-9]{1,2})[- ]([A-Za-z]{3,9}\.?)[- ,]+([0-9]{4}|[0-9]{2})$/;
const MON_DAY_YEAR = /^([A-Za-z]{3,9}\.?) ([0-9]{1,2})(?:st|nd|rd|th)?,? ([0-9]{4})$/;
const SERIAL = /^[0-9]{5}(\.[0-9]+)?$/;

/**
 * A date as YYYY-MM-DD, or why it is refused. Takes what spreadsheets write: 2026-03-05 (with
 * or without a time), 3/5/2026 and 03/05/26 (month first, as in the US), 20260305, 5-Mar-2026,
 * Mar 5, 2026, and Excel's serial day numbers (46086).
 */
export function parseDate(text: string): Parsed<string> {
  const raw = text.trim();
  if (raw === "") return no("There is no date.");
  let m: RegExpExecArray | null;
  if ((m = ISO.exec(raw)) || (m = COMPACT.exec(raw))) return calendarDay(Number(m[1]), Number(m[2]), Number(m[3]), raw);
  if ((m = US.exec(raw))) return calendarDay(fullYear(m[3]!), Number(m[1]), Number(m[2]), raw);
  if ((m = DAY_MON_YEAR.exec(raw)) && monthOf(m[2]!)) return calendarDay(fullYear(m[3]!), monthOf(m[2]!), Number(m[1]), raw);
  if ((m = MON_DAY_YEAR.exec(raw)) && monthOf(m[1]!)) return calendarDay(Number(m[3]), monthOf(m[1]!), Number(m[2]), raw);
  if (SERIAL.test(raw)) {
    const serial = Number(raw);
    if (serial >= SERIAL_FIRST && serial < SERIAL_LAST + 1) return ok(serialDate(serial));
    return no(`The date "${raw}" is not between 1990 and 2099.`);
  }
  return no(`"${raw}" isn't a date Pennaloft can read. Write it like 03/15/2026 or 2026-03-15.`);
}

/** A payee as a typed one is kept: one line, no runs of blanks, nothing before or after. */
export function cleanPayee(text: string): string {
  return text.replace(/[\p{Cc}\p{Zl}\p{Zp}\s]+/gu, " ").trim();
}

/** A check the file's row gives, with the row's number in the file (1 is the first line). */
export interface ImportedCheck {
  row: number;
  check: CheckDraft;
  /** The number came from the file, not from the run's next free numbers. */
  fileNo: boolean;
}

export interface RowProblem {
  row: number;
  text: string;
}

export interface ImportPlan {
  checks: ImportedCheck[];
  refused: RowProblem[];
  /** Rows that look like a check already written; they are added all the same when the user says so. */
  duplicates: RowProblem[];
}

function cellOf(row: readonly string[], mapping: ImportMapping, field: ImportField): string {
  const at = mapping[field];
  return at >= 0 ? String(row[at] ?? "") : "";
}

function sameCheck(x: Pick<CheckDraft, "payee" | "amountCents" | "date">, y: Pick<CheckDraft, "payee" | "amountCents" | "date">): boolean {
  return String(x.payee).toLowerCase() === String(y.payee).toLowerCase() && x.amountCents === y.amountCents && x.date === y.date;
}

/** "Acme Supply for $120.00 on 03/02/2026". */
function described(c: Pick<CheckDraft, "payee" | "amountCents" | "date">): string {
  return `${c.payee} for $${money(c.amountCents)} on ${fmtDate(c.date)}`;
}

/**
 * Reads every row after the header row (all rows when there is none) into a check or a reason
 * for refusing it. Blank rows are passed over. Rows without a date column take `today`.
 * `unfit` gives the reason a check could not print whole on the account's checks (a payee too
 * long for the pay-to line), measured by the page; empty when it prints.
 */
export function planImport(
  doc: Pick<StateDoc, "checks" | "run">,
  a: Account,
  rows: readonly (readonly string[])[],
  headerRow: number,
  mapping: ImportMapping,
  today: string,
  unfit: (c: CheckDraft) => string = () => "",
): ImportPlan {
  const plan: ImportPlan = { checks: [], refused: [], duplicates: [] };
  const run = runOf(doc, a.id);
  const fileNumbers = new Map<string, number>();
  for (let i = headerRow + 1; i < rows.length; i++) {
    const row = rows[i]!;
    const line = i + 1;
    if (row.every((c) => String(c).trim() === "")) continue;
    const refuse = (text: string) => plan.refused.push({ row: line, text });
    const payee = cleanPayee(cellOf(row, mapping, "payee"));
    if (!payee) {
      refuse("There is no payee.");
      continue;
    }
    const amount = parseAmount(cellOf(row, mapping, "amount"));
    if (!amount.ok) {
      refuse(amount.reason);
      continue;
    }
    const date = mapping.date >= 0 ? parseDate(cellOf(row, mapping, "date")) : ok(today);
    if (!date.ok) {
      refuse(date.reason);
      continue;
    }
    let no = "";
    if (mapping.no >= 0 && cellOf(row, mapping, "no").trim() !== "") {
      no = cellOf(row, mapping, "no").trim();
      if (!/^[0-9]+$/.test(no) || !/[1-9]/.test(no)) {
        refuse(`The check number "${no}" isn't a whole number greater than zero.`);
        continue;
      }
      no = String(Number(no));
      if (liveRecord(doc.checks, a.id, no)) {
        refuse(`Check number ${no} is already in the register.`);
        continue;
      }
      if (run.some((r) => r.no === no)) {
        refuse(`Check number ${no} is already in the run.`);
        continue;
      }
      const earlier = fileNumbers.get(no);
      if (earlier !== undefined) {
        refuse(`Check number ${no} is already used by row ${earlier} of this file.`);
        continue;
      }
      fileNumbers.set(no, line);
    }
    const address = (["addr1", "addr2", "addr3"] as const).map((f) => cleanPayee(cellOf(row, mapping, f))).filter(Boolean).join("\n");
    const check: CheckDraft = {
      no,
      date: date.value,
      payee,
      amountCents: amount.value,
      memo: cleanPayee(cellOf(row, mapping, "memo")),
      address,
      itemsText: cellOf(row, mapping, "items").replace(/\r\n?/g, "\n").trim(),
    };
    const problem = unfit(check);
    if (problem) {
      refuse(problem);
      continue;
    }
    const inRegister = doc.checks.find((r) => sameId(r.acctId, a.id) && sameCheck(r, check));
    const inRun = run.find((r) => sameCheck(r, check));
    const inFile = plan.checks.find((c) => sameCheck(c.check, check));
    if (inRegister) plan.duplicates.push({ row: line, text: `It looks like check ${inRegister.no} in the register: ${described(check)}.` });
    else if (inRun) plan.duplicates.push({ row: line, text: `It looks like check ${inRun.no} in the run: ${described(check)}.` });
    else if (inFile) plan.duplicates.push({ row: line, text: `It repeats row ${inFile.row}: ${described(check)}.` });
    plan.checks.push({ row: line, check, fileNo: no !== "" });
  }
  numberChecks(a, run, plan.checks);
  return plan;
}

/** Rows without a number of their own take the next free numbers past the run and the file's own numbers. */
function numberChecks(a: Account, run: readonly RunCheck[], checks: ImportedCheck[]): void {
  const taken = new Set(checks.filter((c) => c.fileNo).map((c) => c.check.no));
  let n = nextFreeNo(a, run);
  for (const c of checks) {
    if (c.fileNo) continue;
    while (taken.has(String(n))) n++;
    c.check.no = String(n++);
  }
}

/**
 * Puts every valid check of the plan into the account's run, in the file's order, and with
 * `savePayees` their payees among the saved ones. The refused rows are not in the plan's
 * checks: the dialog asks before adding the others. Returns the checks added.
 */
export function addImported(doc: StateDoc, a: Account, plan: ImportPlan, savePayees: boolean): RunCheck[] {
  const added = plan.checks.map((c) => addToRun(doc, a, c.check, savePayees));
  // The run's own "Save this payee" saves a payee when its check is recorded; an import saves
  // them now, so the next typed check finds them at once.
  if (savePayees) for (const c of plan.checks) upsertPayee(c.check.payee, c.check.address, doc.payees);
  return added;
}
