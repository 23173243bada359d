// The register as a CSV file: its exact bytes and its file name. No DOM here.
import { fmtDate } from "../state/arith";
import type { CheckRecord } from "../state/types";
import { localDay, reprintTimes } from "./ledger";
import { spreadsheetText } from "./spreadsheet";

export const CSV_HEADER = "Check No,Date,Payee,Amount,Memo,Status";

function quoted(value: unknown): string {
  return `"${String(value ?? "").replace(/"/g, '""')}"`;
}

/** Numeric order of the check numbers; records with equal numbers keep their order. */
export function byNumber(records: readonly CheckRecord[], direction: 1 | -1): CheckRecord[] {
  return [...records].sort((x, y) => direction * (Number(x.no) - Number(y.no)));
}

/** Only a register with reprints gains the last column: every other export keeps its exact bytes. */
export const CSV_REPRINTS_COLUMN = "Reprinted";

export function registerCsv(records: readonly CheckRecord[]): string {
  const withReprints = records.some((r) => reprintTimes(r).length > 0);
  const lines = [withReprints ? `${CSV_HEADER},${CSV_REPRINTS_COLUMN}` : CSV_HEADER];
  for (const r of byNumber(records, 1)) {
    const amount = (Number(r.amountCents) / 100).toFixed(2);
    // The amount is the program's own writing; the rest holds what came from a person or a file.
    const typed = (value: unknown) => spreadsheetText(String(value ?? ""));
    const cells: unknown[] = [typed(r.no), typed(fmtDate(r.date)), typed(r.payee), amount, typed(r.memo), typed(r.status)];
    if (withReprints) cells.push(reprintTimes(r).map(localDay).join(" "));
    lines.push(cells.map(quoted).join(","));
  }
  return lines.join("\r\n");
}

/** An account's name as the start of a file name: each run of other characters is one "_". */
export function fileStem(accountName: string): string {
  return String(accountName ?? "").replace(/[^A-Za-z0-9_-]+/g, "_");
}

export function csvFileName(accountName: string, date: string): string {
  return `${fileStem(accountName)}_register_${date}.csv`;
}
