// Which column of a payments file fills which field of a run's check: the header row found,
// the columns guessed from their headers, and the choice the user made remembered per account
// for the next file with the same headers. No DOM here.
import type { Account } from "../state/types";

export type ImportField = "payee" | "amount" | "date" | "memo" | "addr1" | "addr2" | "addr3" | "items" | "no";

/** The fields in the order the dialog lists them, with their names there. */
export const IMPORT_FIELDS: ReadonlyArray<readonly [ImportField, string]> = [
  ["payee", "Payee"],
  ["amount", "Amount"],
  ["date", "Date"],
  ["memo", "Memo"],
  ["addr1", "Mailing address line 1"],
  ["addr2", "Mailing address line 2"],
  ["addr3", "Mailing address line 3"],
  ["items", "Stub details"],
  ["no", "Check number"],
];

/** For each field, the column it comes from (0 is the first), or -1 for none. */
export type ImportMapping = Record<ImportField, number>;

/** A mapping remembered with an account, under the headers it was made for. */
export interface RememberedMapping {
  headers: string;
  columns: Partial<Record<ImportField, number>>;
}

/** Headers as their words: "Vendor Name:" and "vendor_name" are both "vendor name". */
export function headerWords(text: string): string {
  return text
    .toLowerCase()
    .replace(/#/g, " no ")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}

// The headers each field is known by, as their words. The first list is matched whole, the
// second as words within a longer header ("Vendor Name", "Total Due").
const EXACT: Record<ImportField, readonly string[]> = {
  payee: ["payee", "vendor", "pay to", "pay to the order of", "name", "supplier", "company", "recipient", "beneficiary", "vendor name", "payee name"],
  amount: ["amount", "total", "amt", "amount due", "payment", "payment amount", "open balance", "balance due", "check amount", "sum"],
  date: ["date", "bill date", "due date", "check date", "payment date", "pay date", "invoice date", "issue date"],
  memo: ["memo", "description", "note", "notes", "reference", "ref", "for", "purpose"],
  addr1: ["address", "address 1", "address line 1", "street", "mailing address", "street address", "addr", "addr 1"],
  addr2: ["address 2", "address line 2", "addr 2"],
  addr3: ["address 3", "address line 3", "city state zip", "city state", "city", "csz"],
  items: ["invoice", "invoice no", "invoice number", "bill no", "bill number", "stub", "stub details", "details", "items", "invoices"],
  no: ["check no", "check number", "check num", "check", "chk no", "chk", "cheque no", "check nbr"],
};
const WITHIN: Record<ImportField, readonly string[]> = {
  payee: ["payee", "vendor", "supplier", "pay to"],
  amount: ["amount", "total", "amt"],
  date: ["date"],
  memo: ["memo", "description", "note"],
  addr1: ["address 1", "street"],
  addr2: ["address 2"],
  addr3: ["address 3", "city"],
  items: ["invoice", "stub"],
  no: ["check no", "check number", "chk"],
};

const FIELD_KEYS = IMPORT_FIELDS.map(([f]) => f);

export function emptyMapping(): ImportMapping {
  return Object.fromEntries(FIELD_KEYS.map((f) => [f, -1])) as ImportMapping;
}

function containsWords(header: string, words: string): boolean {
  return ` ${header} `.includes(` ${words} `);
}

/**
 * The fields guessed from a header row: whole headers first, then headers that contain a known
 * word; each column fills one field at most, the earlier field in IMPORT_FIELDS first.
 */
export function guessMapping(headers: readonly string[]): ImportMapping {
  const mapping = emptyMapping();
  const words = headers.map(headerWords);
  const used = new Set<number>();
  for (const pass of [EXACT, WITHIN]) {
    for (const field of FIELD_KEYS) {
      if (mapping[field] >= 0) continue;
      const known = pass[field];
      const at = words.findIndex((w, i) => !used.has(i) && w !== "" && known.some((k) => (pass === EXACT ? w === k : containsWords(w, k))));
      if (at >= 0) {
        mapping[field] = at;
        used.add(at);
      }
    }
  }
  return mapping;
}

function knownHeaders(row: readonly string[]): number {
  const words = row.map(headerWords).filter((w) => w !== "");
  return words.filter((w) => FIELD_KEYS.some((f) => EXACT[f].includes(w) || WITHIN[f].some((k) => containsWords(w, k)))).length;
}

/**
 * The header row among the first rows: the first with at least two known headers (a title or
 * blank lines may come before it); -1 when the file starts with its payments.
 */
export function detectHeaderRow(rows: readonly (readonly string[])[]): number {
  const limit = Math.min(rows.length, 10);
  for (let i = 0; i < limit; i++) if (knownHeaders(rows[i]!) >= 2) return i;
  return -1;
}

/** The key a mapping is remembered under: the header row's words, column by column. */
export function headersKey(headers: readonly string[]): string {
  return JSON.stringify(headers.map(headerWords));
}

/** Remembered mappings kept with an account; the oldest goes past this many. */
export const REMEMBERED_MAPPINGS = 20;

function rememberedList(a: Account): RememberedMapping[] {
  const stored: unknown = (a as unknown as Record<string, unknown>).importMappings;
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (m): m is RememberedMapping =>
      typeof m === "object" && m !== null && typeof (m as RememberedMapping).headers === "string" &&
      typeof (m as RememberedMapping).columns === "object" && (m as RememberedMapping).columns !== null,
  );
}

/** The mapping last used with these headers for this account, or null. Columns past the row are dropped. */
export function rememberedMapping(a: Account, headers: readonly string[]): ImportMapping | null {
  const key = headersKey(headers);
  const found = rememberedList(a).find((m) => m.headers === key);
  if (!found) return null;
  const mapping = emptyMapping();
  for (const field of FIELD_KEYS) {
    const column = found.columns[field];
    if (typeof column === "number" && Number.isInteger(column) && column >= 0 && column < headers.length) mapping[field] = column;
  }
  return mapping;
}

/** Keeps the mapping with the account for the next file with the same headers, newest first. */
export function rememberMapping(a: Account, headers: readonly string[], mapping: ImportMapping): void {
  const key = headersKey(headers);
  const columns: Partial<Record<ImportField, number>> = {};
  for (const field of FIELD_KEYS) if (mapping[field] >= 0) columns[field] = mapping[field];
  const kept = rememberedList(a).filter((m) => m.headers !== key);
  (a as unknown as Record<string, unknown>).importMappings = [{ headers: key, columns }, ...kept].slice(0, REMEMBERED_MAPPINGS);
}
