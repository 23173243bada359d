// A payments file as a table of texts: a CSV or TSV file (delimiter, quote and encoding found
// from the bytes) read by Papa Parse, or the first sheet of an .xlsx workbook read by
// read-excel-file. No DOM here: the import dialog shows what was found.
import Papa from "papaparse";
import readXlsxFile from "read-excel-file/universal";

export type Encoding = "UTF-8 with BOM" | "UTF-8" | "UTF-16" | "Windows-1252";

export interface ImportTable {
  /** Every row of the file as texts; a row's cells may be fewer than the widest row's. */
  rows: string[][];
  /** What was read, as the dialog shows it: "Comma-separated text, quotes ", UTF-8". */
  description: string;
  kind: "text" | "xlsx";
  delimiter?: string;
  quote?: string;
  encoding?: Encoding;
  sheet?: string;
}

export type ReadResult = { ok: true; table: ImportTable } | { ok: false; message: string };

/** More rows than a run should hold is a file meant for something else. */
export const MAX_IMPORT_ROWS = 5000;
/** The largest file the import reads; the host refuses larger ones before reading them. */
export const MAX_IMPORT_BYTES = 10 * 1024 * 1024;

const DELIMITER_NAMES: Record<string, string> = { ",": "Comma", "\t": "Tab", ";": "Semicolon", "|": "Pipe" };

/** The text of the bytes and the encoding it was found in: a byte order mark, else UTF-8 when the bytes are, else Windows-1252. */
export function decodeText(bytes: Uint8Array): { text: string; encoding: Encoding } {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    return { text: new TextDecoder("utf-8").decode(bytes.subarray(3)), encoding: "UTF-8 with BOM" };
  }
  // Spreadsheet programs save "Unicode text" as UTF-16 with its mark.
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return { text: new TextDecoder("utf-16le").decode(bytes.subarray(2)), encoding: "UTF-16" };
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return { text: new TextDecoder("utf-16be").decode(bytes.subarray(2)), encoding: "UTF-16" };
  try {
    return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes), encoding: "UTF-8" };
  } catch {
    // The encoding a spreadsheet program on Windows writes when told "CSV" without "UTF-8".
    const text = new TextDecoder("windows-1252").decode(bytes);
    // Some engines (Node.js before 23) decode this label as Latin-1, leaving the bytes 0x80 to
    // 0x9F as control characters where Windows-1252 has € ‚ ƒ „ … † ‡ ˆ ‰ Š ‹ Œ Ž ‘ ’ “ ” • – — ˜ ™ š › œ ž Ÿ.
    return { text: text.replace(/[\x80-\x9f]/g, (c) => WINDOWS_1252_HIGH[c.charCodeAt(0) - 0x80] || c), encoding: "Windows-1252" };
  }
}

// Windows-1252's characters for the bytes 0x80 to 0x9F; the five it leaves undefined stay as they are.
const WINDOWS_1252_HIGH = "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008dŽ\u008f\u0090‘’“”•–—˜™š›œ\u009džŸ";

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/**
 * The quote character: the double quote unless the file quotes its fields with single quotes
 * only. A field counts as quoted when it starts and ends with the character between delimiters.
 */
export function detectQuote(text: string, delimiter: string): string {
  const count = (q: string) => {
    const d = escapeRegExp(delimiter);
    const re = new RegExp(`(?:^|${d})${q}[^${q}]*${q}(?=${d}|\\r?$)`, "gm");
    return text.match(re)?.length ?? 0;
  };
  return count("'") > 0 && count('"') === 0 ? "'" : '"';
}

/** A delimited text as rows, by RFC 4180, with the delimiter Papa Parse finds and the quote found here. */
export function parseDelimited(text: string): { rows: string[][]; delimiter: string; quote: string } {
  const sample = text.slice(0, 64 * 1024);
  const guess = Papa.parse<string[]>(sample, { delimitersToGuess: [",", "\t", ";", "|"], preview: 50, skipEmptyLines: true });
  // A file of one column has no delimiter to find; a comma reads it as it is.
  const delimiter = Object.hasOwn(DELIMITER_NAMES, guess.meta.delimiter) ? guess.meta.delimiter : ",";
  const quote = detectQuote(sample, delimiter);
  const parsed = Papa.parse<string[]>(text, { delimiter, quoteChar: quote, escapeChar: quote, skipEmptyLines: false });
  const rows = parsed.data.map((row) => row.map((cell) => String(cell ?? "")));
  // The line end after the last row is no row of its own.
  while (rows.length && rows[rows.length - 1]!.every((c) => c === "")) rows.pop();
  return { rows, delimiter, quote };
}

function isoDay(date: Date): string {
  // The reader builds a date cell's moment in UTC from the serial number the sheet stores.
  const two = (n: number) => String(n).padStart(2, "0");
  return `${String(date.getUTCFullYear()).padStart(4, "0")}-${two(date.getUTCMonth() + 1)}-${two(date.getUTCDate())}`;
}

/**
 * A cell as text. Numbers come as the sheet stores them; a number whose shortest spelling is
 * another text (1234.5599999999999 is the double of 1234.56) takes that spelling, so the amount
 * check sees the value the sheet shows and not the noise of its storage.
 */
function cellText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? "" : isoDay(value);
  if (typeof value === "boolean") return value ? "TRUE" : "FALSE";
  if (typeof value === "number") return String(value);
  return String(value);
}

const NUMERIC_TEXT = /^-?[0-9]+(\.[0-9]+)?(E[+-]?[0-9]+)?$/i;

function numberText(raw: string): string {
  if (!NUMERIC_TEXT.test(raw)) return raw;
  const n = Number(raw);
  return Number.isFinite(n) ? String(n) : raw;
}

/** The first sheet of an .xlsx workbook as rows of texts. */
export async function readXlsx(bytes: Uint8Array): Promise<{ rows: string[][]; sheet: string }> {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  const sheets = await readXlsxFile(buffer, { trim: false, parseNumber: numberText });
  const first = sheets[0];
  if (!first) return { rows: [], sheet: "" };
  return { rows: first.data.map((row) => row.map(cellText)), sheet: first.sheet };
}

function isZip(bytes: Uint8Array): boolean {
  return bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04;
}

function isOldExcel(bytes: Uint8Array): boolean {
  return bytes[0] === 0xd0 && bytes[1] === 0xcf && bytes[2] === 0x11 && bytes[3] === 0xe0;
}

function tooMany(rows: string[][]): boolean {
  return rows.length > MAX_IMPORT_ROWS + 1;
}

/** Reads a payments file of any kind the import takes, or says in a sentence why it can't. */
export async function readPaymentsFile(bytes: Uint8Array): Promise<ReadResult> {
  if (bytes.length > MAX_IMPORT_BYTES) return { ok: false, message: "That file is larger than 10 MB, too large for a list of payments." };
  if (isOldExcel(bytes)) {
    return { ok: false, message: "That is a workbook in the older Excel format (.xls). Save it as .xlsx or as CSV in the spreadsheet program, then import that file." };
  }
  const many = `That file has more than ${MAX_IMPORT_ROWS.toLocaleString("en-US")} rows. Import the payments in smaller files.`;
  if (isZip(bytes)) {
    let read: { rows: string[][]; sheet: string };
    try {
      read = await readXlsx(bytes);
    } catch {
      return { ok: false, message: "That file isn't an .xlsx workbook Pennaloft can read. Save it again as .xlsx or as CSV, then import it." };
    }
    if (tooMany(read.rows)) return { ok: false, message: many };
    if (!read.rows.some((r) => r.some((c) => c.trim()))) return { ok: false, message: `The first sheet of that workbook ("${read.sheet}") is empty.` };
    return { ok: true, table: { rows: read.rows, kind: "xlsx", sheet: read.sheet, description: `Excel workbook, sheet "${read.sheet}"` } };
  }
  if (bytes.subarray(0, 4096).includes(0)) {
    return { ok: false, message: "That file isn't text or an .xlsx workbook. Import a CSV, TSV or .xlsx file." };
  }
  const { text, encoding } = decodeText(bytes);
  const { rows, delimiter, quote } = parseDelimited(text);
  if (tooMany(rows)) return { ok: false, message: many };
  if (!rows.some((r) => r.some((c) => c.trim()))) return { ok: false, message: "That file is empty." };
  const quoteName = quote === '"' ? "double quotes" : "single quotes";
  const description = `${DELIMITER_NAMES[delimiter]}-separated text, ${quoteName}, ${encoding}`;
  return { ok: true, table: { rows, kind: "text", delimiter, quote, encoding, description } };
}
