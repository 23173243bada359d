// The Positive Pay file: the issued and voided checks of one account, in the format a template
// describes, as the bank reads it. No DOM here; positive-pay-dialog.ts runs it on the page.
import { fileNameOf, type DownloadOutcome } from "./download-outcome";
import { fmtDate } from "../state/arith";
import { sameId, storedNumber } from "../state/doc";
import { PP_FIELD_LABELS, PP_RECORD_FIELD_LABELS } from "../state/pp-templates";
import type { Account, CheckRecord, PpColumn, PpRecordPart, PpTemplate } from "../state/types";
import { byNumber, fileStem } from "./csv";
import { spreadsheetText, withoutFormulaStart } from "./spreadsheet";

/** Which checks go: those the bank has not been told about, or those dated in a span of days. */
export type PpRange = { kind: "unsent" } | { kind: "dates"; from: string; to: string };

/** One line of the file: a check as issued, or as voided. */
export interface PpEntry {
  check: CheckRecord;
  code: "issue" | "void";
}

export type PpResult =
  | { ok: true; text: string; entries: PpEntry[]; checks: CheckRecord[] }
  | { ok: false; message: string };

const ISO_DATE = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/;
const NUMERIC = new Set(["acct", "routing", "no", "amount"]);
const LARGEST_CENTS = 99_999_999_999;

// Letters that do not come apart into a base letter and marks.
const SPELLED: Record<string, string> = {
  ß: "ss", Æ: "AE", æ: "ae", Œ: "OE", œ: "oe", Ø: "O", ø: "o", Ł: "L", ł: "l", Đ: "D", đ: "d", Þ: "Th", þ: "th", ı: "i",
};

/**
 * Text a bank's reader takes: printable ASCII only. Accented letters lose their accents, a few
 * letters are spelled out, line breaks and other blanks become one space, anything else goes.
 */
export function asciiText(value: unknown): string {
  return String(value ?? "")
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .replace(/[^\x00-\x7f]/g, (c) => SPELLED[c] ?? (/\s/.test(c) ? " " : ""))
    .replace(/[\x00-\x20\x7f]+/g, " ")
    .trim();
}

/** The file's name: the account's name as the CSV export spells it, then the date. */
export function ppFileName(accountName: string, template: PpTemplate, date: string): string {
  return `${fileStem(accountName)}_positive-pay_${date}.${template.kind === "fixed" ? "txt" : "csv"}`;
}

/** When the bank was last told about a check, what it was told: issued, voided, or nothing. */
function sentAs(r: CheckRecord): "printed" | "void" | null {
  if (typeof r.ppSent !== "string" || r.ppSent === "") return null;
  return r.ppSentAs === "void" ? "void" : "printed";
}

function inRange(r: CheckRecord, range: PpRange): boolean {
  if (range.kind === "unsent") return sentAs(r) !== r.status;
  return typeof r.date === "string" && r.date >= range.from && r.date <= range.to;
}

/** The lines the range asks for, in check-number order, a check's issue before its void. */
export function ppEntries(checks: readonly CheckRecord[], template: PpTemplate, range: PpRange): PpEntry[] {
  const entries: PpEntry[] = [];
  for (const check of byNumber(checks.filter((r) => inRange(r, range)), 1)) {
    if (check.status !== "void") {
      entries.push({ check, code: "issue" });
      continue;
    }
    // The bank already holds the issue of a check voided since; it needs only the void.
    const issueKnown = range.kind === "unsent" && sentAs(check) === "printed";
    if (!issueKnown && !template.voidAlone) entries.push({ check, code: "issue" });
    entries.push({ check, code: "void" });
  }
  return entries;
}

function formatDate(iso: string, format: PpTemplate["dateFormat"]): string {
  const [, y, m, d] = ISO_DATE.exec(iso)!;
  return { MMDDYYYY: `${m}${d}${y}`, "MM/DD/YYYY": `${m}/${d}/${y}`, YYYYMMDD: `${y}${m}${d}`, "YYYY-MM-DD": `${y}-${m}-${d}` }[format];
}

function formatAmount(cents: number, template: PpTemplate, width: number): string {
  if (template.amountFormat === "dollars") return `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, "0")}`;
  return String(cents).padStart(width, "0");
}

type Refusal = { message: string };

/** The text of one cell, before it is fitted to a fixed width or quoted for a delimiter. */
function cell(column: PpColumn, entry: PpEntry, account: Account, template: PpTemplate): string {
  const text = cellText(column, entry, account, template);
  // A delimited file opens in a spreadsheet: what the user typed must not start a formula there,
  // whatever the reduction to ASCII made of its first characters. Numbers the program writes
  // never start with such a character.
  return template.kind === "delimited" && TYPED.has(column.field) ? spreadsheetText(text) : text;
}

const TYPED = new Set(["acct", "routing", "code", "constant"]);

function cellText(column: PpColumn, entry: PpEntry, account: Account, template: PpTemplate): string {
  const r = entry.check;
  const padded = (text: string, pad: boolean) => (pad ? text.padStart(column.width, "0") : text);
  switch (column.field) {
    case "acct":
      return padded(asciiText(account.acct), template.padAcct);
    case "routing":
      return asciiText(account.routing);
    case "no":
      return padded(String(r.no), template.padNo);
    case "date":
      return formatDate(r.date, template.dateFormat);
    case "amount":
      return formatAmount(storedNumber(r.amountCents, NaN), template, column.width);
    case "payee": {
      // The bank matches the payee as printed on the check, so it loses the formula's start
      // rather than gaining a mark the check doesn't show.
      const name = withoutFormulaStart(asciiText(r.payee));
      return column.width > 0 ? name.slice(0, column.width).trimEnd() : name;
    }
    case "code":
      return asciiText(entry.code === "void" ? template.voidCode : template.issueCode);
    case "constant":
      return asciiText(column.value);
  }
}

function quoted(text: string, template: PpTemplate): string {
  const needs = template.quoteAll || text.includes(template.delimiter) || text.includes('"');
  return needs ? `"${text.replace(/"/g, '""')}"` : text;
}

/** What makes a check unfit to send whatever the template: a bank can't match a guess. */
function unfitCheck(r: CheckRecord): string | null {
  const cents = storedNumber(r.amountCents, NaN);
  if (!/^[0-9]+$/.test(String(r.no))) return `Check ${r.no} has a number that isn't all digits, so it can't go in the file.`;
  if (typeof r.date !== "string" || !ISO_DATE.test(r.date)) return `Check ${r.no} has no valid date, so it can't go in the file.`;
  if (!Number.isInteger(cents) || cents < 1 || cents > LARGEST_CENTS) {
    return `Check ${r.no} has no valid amount, so it can't go in the file.`;
  }
  return null;
}

function refusalBefore(account: Account, template: PpTemplate, range: PpRange): Refusal | null {
  const name = account.name ? `"${account.name}"` : "this account";
  if (!asciiText(account.acct)) {
    return { message: `Add the account number of ${name} on the Accounts tab before making a Positive Pay file.` };
  }
  if (!template.columns.length) return { message: `The format "${template.name}" has no columns yet. Add them under Edit format.` };
  if (template.columns.some((c) => c.field === "routing") && !asciiText(account.routing)) {
    return { message: `This format needs the routing number. Add it to ${name} on the Accounts tab.` };
  }
  if (template.kind === "fixed") {
    const none = template.columns.find((c) => c.width < 1);
    if (none) return { message: `The ${PP_FIELD_LABELS[none.field]} column needs a width in a fixed-width file.` };
    for (const [which, parts] of [["header", template.headerRecord], ["trailer", template.trailerRecord]] as const) {
      const empty = parts.find((p) => p.width < 1);
      if (empty) return { message: `The ${PP_RECORD_FIELD_LABELS[empty.field]} field of the ${which} record needs a width.` };
    }
  }
  if (range.kind === "dates" && !(ISO_DATE.test(range.from) && ISO_DATE.test(range.to) && range.from <= range.to)) {
    return { message: "Choose a first and a last date, the first no later than the last." };
  }
  return null;
}

function emptyRange(range: PpRange): string {
  return range.kind === "unsent"
    ? "Every check of this account has been sent to the bank already; there is nothing new to send."
    : `No checks of this account are dated from ${fmtDate(range.from)} to ${fmtDate(range.to)}.`;
}

/** What the header and trailer records may tell about the file's checks. */
interface FileTotals {
  count: number;
  issues: number;
  voids: number;
  cents: number;
}

/** The moment the file is made, as a creation field's pattern spells it in local time. */
export function creationStamp(now: Date, format: string): string {
  const two = (n: number) => String(n).padStart(2, "0");
  const parts: Record<string, string> = {
    YYYY: String(now.getFullYear()).padStart(4, "0"),
    YY: two(now.getFullYear() % 100),
    MM: two(now.getMonth() + 1),
    DD: two(now.getDate()),
    HH: two(now.getHours()),
    mm: two(now.getMinutes()),
    ss: two(now.getSeconds()),
  };
  return format.replace(/YYYY|YY|MM|DD|HH|mm|ss/g, (token) => parts[token]!);
}

function partText(part: PpRecordPart, account: Account, totals: FileTotals, now: Date): string {
  switch (part.field) {
    case "constant":
      return asciiText(part.value);
    case "acct":
      return asciiText(account.acct);
    case "created":
      return creationStamp(now, part.format);
    case "count":
      return String(totals.count);
    case "total":
      return String(totals.cents);
    case "issues":
      return String(totals.issues);
    case "voids":
      return String(totals.voids);
    case "filler":
      return "";
  }
}

/** A header or trailer record: each field exactly its width, or the reason it cannot be. */
function recordLine(which: "header" | "trailer", parts: readonly PpRecordPart[], account: Account, totals: FileTotals, now: Date): Refusal | string {
  let line = "";
  for (const part of parts) {
    const text = partText(part, account, totals, now);
    if (text.length > part.width) {
      return {
        message:
          `The ${which} record's ${PP_RECORD_FIELD_LABELS[part.field]} needs ${text.length} characters ` +
          `but its field is ${part.width} wide.`,
      };
    }
    line += part.align === "right" ? text.padStart(part.width, part.pad) : text.padEnd(part.width, part.pad);
  }
  return line;
}

function totalsOf(entries: readonly PpEntry[]): FileTotals {
  const voids = entries.filter((e) => e.code === "void").length;
  const cents = entries.reduce((sum, e) => sum + storedNumber(e.check.amountCents, 0), 0);
  return { count: entries.length, issues: entries.length - voids, voids, cents };
}

/**
 * The whole file for `account` over the range, or the reason there can be none. Every line ends
 * with the template's line end. The text is printable ASCII, so its bytes are its characters.
 */
export function positivePayFile(
  account: Account,
  allChecks: readonly CheckRecord[],
  template: PpTemplate,
  range: PpRange,
  now: Date = new Date(),
): PpResult {
  const early = refusalBefore(account, template, range);
  if (early) return { ok: false, message: early.message };
  const entries = ppEntries(allChecks.filter((r) => sameId(r.acctId, account.id)), template, range);
  if (!entries.length) return { ok: false, message: emptyRange(range) };

  const lines: string[] = [];
  if (template.kind === "delimited" && template.header) {
    lines.push(template.columns.map((c) => quoted(spreadsheetText(asciiText(c.title)), template)).join(template.delimiter));
  }
  for (const entry of entries) {
    const unfit = unfitCheck(entry.check);
    if (unfit) return { ok: false, message: unfit };
    const cells: string[] = [];
    for (const column of template.columns) {
      const text = cell(column, entry, account, template);
      if (template.kind === "delimited") {
        cells.push(quoted(text, template));
        continue;
      }
      if (text.length > column.width) {
        return {
          ok: false,
          message:
            `Check ${entry.check.no} doesn't fit the format: its ${PP_FIELD_LABELS[column.field]} needs ` +
            `${text.length} characters but the column is ${column.width} wide.`,
        };
      }
      cells.push(NUMERIC.has(column.field) ? text.padStart(column.width, " ") : text.padEnd(column.width, " "));
    }
    lines.push(cells.join(template.kind === "delimited" ? template.delimiter : ""));
  }
  if (template.kind === "fixed") {
    const totals = totalsOf(entries);
    const header = template.headerRecord.length ? recordLine("header", template.headerRecord, account, totals, now) : null;
    const trailer = template.trailerRecord.length ? recordLine("trailer", template.trailerRecord, account, totals, now) : null;
    for (const record of [header, trailer]) if (record !== null && typeof record !== "string") return { ok: false, message: record.message };
    if (typeof header === "string") lines.unshift(header);
    if (typeof trailer === "string") lines.push(trailer);
  }
  const end = template.lineEnd === "LF" ? "\n" : "\r\n";
  const checks = [...new Set(entries.map((e) => e.check))];
  return { ok: true, text: lines.map((line) => line + end).join(""), entries, checks };
}

/**
 * Notes on each check what the bank now knows of it, so "not yet sent" skips it next time. Gives
 * back the step that puts the earlier marks back: the page cannot tell whether the user kept the
 * file (a Save dialog may have been cancelled), so the user may take the marks back.
 */
export function markSent(checks: readonly CheckRecord[], now: Date): () => void {
  const before = checks.map((r) => [r, r.ppSent, r.ppSentAs] as const);
  for (const r of checks) {
    r.ppSent = now.toISOString();
    r.ppSentAs = r.status === "void" ? "void" : "printed";
  }
  return () => {
    for (const [r, sent, as] of before) {
      if (sent === undefined) delete r.ppSent;
      else r.ppSent = sent;
      if (as === undefined) delete r.ppSentAs;
      else r.ppSentAs = as;
    }
  };
}

/** What an export does with the checks in its file, and what the dialog says of it. */
export interface PpExportResult {
  /** The checks are marked as sent: only once the file is on disk, or where the page cannot know. */
  mark: boolean;
  /** The user may take the marks back: only where the page cannot know whether the file was kept. */
  undo: boolean;
  text: string;
  kind: "" | "ok" | "err";
}

export function ppExportResult(outcome: DownloadOutcome, count: number, suggested: string): PpExportResult {
  const went = (name: string) =>
    `${count === 1 ? "1 check went" : `${count} checks went`} into ${name} and ${count === 1 ? "is" : "are"} marked as sent. ` +
    "To make the file again, choose the checks by their dates.";
  switch (outcome.kind) {
    case "written":
      return { mark: true, undo: false, text: went(fileNameOf(outcome.path)), kind: "ok" };
    case "unknown":
      return { mark: true, undo: true, text: went(suggested), kind: "ok" };
    case "cancelled":
      return { mark: false, undo: false, text: "The file was not saved, so no check is marked as sent.", kind: "" };
    case "failed":
      return { mark: false, undo: false, text: `The file couldn't be saved, so no check is marked as sent. ${outcome.reason}`, kind: "err" };
  }
}
