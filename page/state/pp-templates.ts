// Positive Pay file formats kept with each account: the ready ones a new account starts with,
// and the repair of stored ones, which a hand-edited backup or an older version may have bent.
import type { Account, PpColumn, PpField, PpRecordField, PpRecordPart, PpTemplate } from "./types";

/** Every column a template can hold, with the name the editor and the messages give it. */
export const PP_FIELD_LABELS: Readonly<Record<PpField, string>> = Object.freeze({
  acct: "account number",
  routing: "routing number",
  no: "check number",
  date: "issue date",
  amount: "amount",
  payee: "payee name",
  code: "issue/void code",
  constant: "record type constant",
});

export const PP_FIELDS = Object.keys(PP_FIELD_LABELS) as PpField[];

/** Every field a header or trailer record can hold, with its name in the editor and the messages. */
export const PP_RECORD_FIELD_LABELS: Readonly<Record<PpRecordField, string>> = Object.freeze({
  constant: "record type constant",
  acct: "bank account number",
  created: "file creation date and time",
  count: "record count",
  total: "total amount in cents",
  issues: "issue count",
  voids: "void count",
  filler: "filler",
});

export const PP_RECORD_FIELDS = Object.keys(PP_RECORD_FIELD_LABELS) as PpRecordField[];
/** How a file creation field may spell the moment the file was made. */
export const PP_CREATED_FORMATS: readonly string[] = ["YYYYMMDD", "MMDDYYYY", "YYMMDD", "MMDDYY", "HHmm", "HHmmss", "YYYYMMDDHHmm", "YYMMDDHHmm"];
export const PP_DATE_FORMATS: readonly PpTemplate["dateFormat"][] = ["MMDDYYYY", "MM/DD/YYYY", "YYYYMMDD", "YYYY-MM-DD"];
export const PP_DELIMITERS: readonly string[] = [",", ";", "|", "\t"];

/** The widest a column may be; wider is no bank's format and only a typing slip. */
export const PP_MAX_WIDTH = 200;

function column(field: PpField, width: number, title: string, value = ""): PpColumn {
  return { field, width, title, value };
}

/** A field of a header or trailer record; numbers right-aligned with zeros, texts left with spaces. */
export function recordPart(field: PpRecordField, width: number, value = ""): PpRecordPart {
  const numeric = field === "acct" || field === "count" || field === "total" || field === "issues" || field === "voids";
  return {
    field,
    width,
    value: field === "constant" ? value : "",
    format: field === "created" ? value || "YYYYMMDD" : "",
    align: numeric ? "right" : "left",
    pad: numeric ? "0" : " ",
  };
}

function template(id: string, name: string, changes: Partial<PpTemplate>): PpTemplate {
  return {
    id,
    name,
    kind: "delimited",
    delimiter: ",",
    header: false,
    quoteAll: false,
    columns: [],
    dateFormat: "MM/DD/YYYY",
    amountFormat: "dollars",
    padNo: false,
    padAcct: false,
    issueCode: "I",
    voidCode: "V",
    voidAlone: false,
    lineEnd: "CRLF",
    headerRecord: [],
    trailerRecord: [],
    ...changes,
  };
}

/** Fresh copies of the ready formats, so that no two accounts share one. */
export function readyTemplates(): PpTemplate[] {
  return [
    template("csv", "Generic CSV", {
      header: true,
      columns: [
        column("acct", 0, "Account"),
        column("no", 0, "Check Number"),
        column("date", 0, "Issue Date"),
        column("amount", 0, "Amount"),
        column("payee", 0, "Payee"),
        column("code", 0, "Status"),
      ],
    }),
    template("fixed", "Generic fixed width", {
      kind: "fixed",
      dateFormat: "MMDDYYYY",
      amountFormat: "cents",
      padNo: true,
      padAcct: true,
      columns: [
        column("acct", 12, "Account"),
        column("no", 10, "Check Number"),
        column("amount", 12, "Amount"),
        column("date", 8, "Issue Date"),
        column("code", 1, "Status"),
        column("payee", 40, "Payee"),
      ],
    }),
    template("payee", "Payee Positive Pay CSV", {
      quoteAll: true,
      columns: [
        column("acct", 0, "Account"),
        column("no", 0, "Check Number"),
        column("amount", 0, "Amount"),
        column("date", 0, "Issue Date"),
        column("payee", 50, "Payee"),
        column("code", 0, "Status"),
      ],
    }),
    // Detail lines of 80 characters between a header naming the account and the day, and a
    // trailer with the count and the total: the shape most banks' fixed-width layouts share.
    template("fixed-ht", "Fixed width with header and trailer", {
      kind: "fixed",
      dateFormat: "MMDDYYYY",
      amountFormat: "cents",
      padNo: true,
      padAcct: true,
      columns: [
        column("constant", 1, "Record Type", "D"),
        column("acct", 12, "Account"),
        column("no", 10, "Check Number"),
        column("amount", 12, "Amount"),
        column("date", 8, "Issue Date"),
        column("code", 1, "Status"),
        column("payee", 36, "Payee"),
      ],
      headerRecord: [recordPart("constant", 1, "H"), recordPart("acct", 12), recordPart("created", 8, "MMDDYYYY"), recordPart("filler", 59)],
      trailerRecord: [recordPart("constant", 1, "T"), recordPart("acct", 12), recordPart("count", 8), recordPart("total", 12), recordPart("filler", 47)],
    }),
    // Numbered record types, the time of day in the header and the issues and voids counted apart.
    template("fixed-iv", "Fixed width, issues and voids counted", {
      kind: "fixed",
      dateFormat: "YYYYMMDD",
      amountFormat: "cents",
      padNo: true,
      padAcct: true,
      columns: [
        column("constant", 2, "Record Type", "20"),
        column("acct", 15, "Account"),
        column("no", 10, "Check Number"),
        column("date", 8, "Issue Date"),
        column("amount", 12, "Amount"),
        column("code", 1, "Status"),
        column("payee", 32, "Payee"),
      ],
      issueCode: "I",
      voidCode: "V",
      headerRecord: [recordPart("constant", 2, "10"), recordPart("acct", 15), recordPart("created", 12, "YYYYMMDDHHmm"), recordPart("filler", 51)],
      trailerRecord: [
        recordPart("constant", 2, "90"), recordPart("acct", 15), recordPart("issues", 7), recordPart("voids", 7),
        recordPart("count", 7), recordPart("total", 14), recordPart("filler", 28),
      ],
    }),
  ];
}

/** A new template of the given kind with no columns yet. */
export function blankTemplate(id: string, name: string): PpTemplate {
  return template(id, name, {});
}

/** A column's name as a heading or a choice: "Check number". */
export function ppFieldTitle(field: PpField): string {
  const label = PP_FIELD_LABELS[field];
  return label.charAt(0).toUpperCase() + label.slice(1);
}

export function newColumn(field: PpField): PpColumn {
  const widths: Record<PpField, number> = { acct: 12, routing: 9, no: 10, date: 8, amount: 12, payee: 40, code: 1, constant: 1 };
  return column(field, widths[field], ppFieldTitle(field));
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function oneOf<T>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function text(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

function width(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? Math.min(PP_MAX_WIDTH, Math.max(0, Math.round(n))) : 0;
}

function repairColumn(stored: Record<string, unknown>): PpColumn | null {
  if (!PP_FIELDS.includes(stored.field as PpField)) return null;
  const field = stored.field as PpField;
  const fresh = newColumn(field);
  return { ...stored, field, width: width(stored.width), title: text(stored.title, fresh.title), value: text(stored.value, "") };
}

function repairPart(stored: Record<string, unknown>): PpRecordPart | null {
  if (!PP_RECORD_FIELDS.includes(stored.field as PpRecordField)) return null;
  const fresh = recordPart(stored.field as PpRecordField, 0);
  return {
    ...stored,
    field: fresh.field,
    width: width(stored.width),
    value: text(stored.value, fresh.value),
    format: fresh.field === "created" ? oneOf(stored.format, PP_CREATED_FORMATS, "YYYYMMDD") : text(stored.format, ""),
    align: oneOf(stored.align, ["left", "right"] as const, fresh.align),
    pad: oneOf(stored.pad, [" ", "0"] as const, fresh.pad),
  };
}

function repairParts(stored: unknown): PpRecordPart[] {
  if (!Array.isArray(stored)) return [];
  return stored.filter(isRecord).map(repairPart).filter((p): p is PpRecordPart => p !== null);
}

/**
 * A stored template as the file writer can trust it: every key present with a value it knows;
 * unknown columns are dropped, widths are whole numbers from 0 to PP_MAX_WIDTH. Unknown keys stay.
 */
export function repairTemplate(stored: Record<string, unknown>, fallbackId: string): PpTemplate {
  const base = blankTemplate(fallbackId, "Bank format");
  const columns = Array.isArray(stored.columns) ? stored.columns.filter(isRecord).map(repairColumn) : [];
  const bool = (key: keyof PpTemplate) => (typeof stored[key] === "boolean" ? (stored[key] as boolean) : (base[key] as boolean));
  return {
    ...stored,
    id: typeof stored.id === "string" && stored.id ? stored.id : fallbackId,
    name: text(stored.name, base.name),
    kind: oneOf(stored.kind, ["delimited", "fixed"] as const, base.kind),
    delimiter: oneOf(stored.delimiter, PP_DELIMITERS, base.delimiter),
    header: bool("header"),
    quoteAll: bool("quoteAll"),
    columns: columns.filter((c): c is PpColumn => c !== null),
    dateFormat: oneOf(stored.dateFormat, PP_DATE_FORMATS, base.dateFormat),
    amountFormat: oneOf(stored.amountFormat, ["dollars", "cents"] as const, base.amountFormat),
    padNo: bool("padNo"),
    padAcct: bool("padAcct"),
    issueCode: text(stored.issueCode, base.issueCode),
    voidCode: text(stored.voidCode, base.voidCode),
    voidAlone: bool("voidAlone"),
    lineEnd: oneOf(stored.lineEnd, ["CRLF", "LF"] as const, base.lineEnd),
    headerRecord: repairParts(stored.headerRecord),
    trailerRecord: repairParts(stored.trailerRecord),
  };
}

/**
 * Repairs an account's templates in place: a value that is no list gives the ready ones back,
 * entries that are not records go, and the chosen template is one that exists (or none).
 */
export function repairPositivePay(account: Account): void {
  const stored: unknown = account.ppTemplates;
  const list = Array.isArray(stored) ? stored.filter(isRecord) : null;
  const seen = new Set<string>();
  account.ppTemplates = list
    ? list.map((t, i) => {
        const repaired = repairTemplate(t, `t${i + 1}`);
        // Two templates under one identifier could never both be chosen or edited.
        if (seen.has(repaired.id)) repaired.id = `${repaired.id}-${i + 1}`;
        seen.add(repaired.id);
        return repaired;
      })
    : readyTemplates();
  if (!account.ppTemplates.some((t) => t.id === account.ppTemplateId)) {
    account.ppTemplateId = account.ppTemplates[0]?.id ?? "";
  }
}

const TEMPLATE_CHOICES: Partial<Record<keyof PpTemplate, readonly string[]>> = {
  kind: ["delimited", "fixed"],
  delimiter: PP_DELIMITERS,
  dateFormat: PP_DATE_FORMATS,
  amountFormat: ["dollars", "cents"],
  lineEnd: ["CRLF", "LF"],
};
const TEMPLATE_FLAGS: ReadonlySet<string> = new Set(["header", "quoteAll", "padNo", "padAcct", "voidAlone"]);
const TEMPLATE_TEXTS: ReadonlySet<string> = new Set(["name", "issueCode", "voidCode"]);

/**
 * Writes one setting the editor changed. A value outside the setting's choices, or a key that is
 * no setting, writes nothing: the result says whether anything was written.
 */
export function setTemplateValue(t: PpTemplate, key: string, value: string | boolean): boolean {
  const record = t as unknown as Record<string, unknown>;
  const choices = TEMPLATE_CHOICES[key as keyof PpTemplate];
  if (choices) {
    if (!choices.includes(String(value))) return false;
    record[key] = String(value);
  } else if (TEMPLATE_FLAGS.has(key)) record[key] = value === true;
  else if (TEMPLATE_TEXTS.has(key)) record[key] = String(value);
  else return false;
  return true;
}

/** Writes one setting of a column: its content, width (a whole number), header title or text. */
export function setColumnValue(c: PpColumn, key: string, value: string): boolean {
  if (key === "field") {
    if (!PP_FIELDS.includes(value as PpField)) return false;
    c.field = value as PpField;
  } else if (key === "width") c.width = width(value.trim() === "" ? 0 : value);
  else if (key === "title" || key === "value") c[key] = value;
  else return false;
  return true;
}

/** Moves column `index` one place towards the start (-1) or the end (+1); false at either end. */
export function moveColumn(t: PpTemplate, index: number, step: -1 | 1): boolean {
  const to = index + step;
  if (index < 0 || to < 0 || index >= t.columns.length || to >= t.columns.length) return false;
  const [moved] = t.columns.splice(index, 1);
  t.columns.splice(to, 0, moved!);
  return true;
}

/** A new template for the account: a copy of a ready one (or an empty one) under a name not in use. */
export function addTemplate(account: Account, from: string, id: string): PpTemplate {
  const source = readyTemplates().find((t) => t.id === from) ?? blankTemplate(id, "New format");
  const names = new Set(account.ppTemplates.map((t) => t.name));
  let name = source.name;
  for (let n = 2; names.has(name); n++) name = `${source.name} (${n})`;
  const made = { ...source, id, name };
  account.ppTemplates.push(made);
  account.ppTemplateId = id;
  return made;
}

/** Writes one setting of a header or trailer field: its content, width, text, format, alignment or fill. */
export function setPartValue(p: PpRecordPart, key: string, value: string): boolean {
  if (key === "field") {
    if (!PP_RECORD_FIELDS.includes(value as PpRecordField)) return false;
    const fresh = recordPart(value as PpRecordField, p.width, value === "constant" ? p.value : "");
    Object.assign(p, { field: fresh.field, format: fresh.format, align: fresh.align, pad: fresh.pad, value: fresh.value });
  } else if (key === "width") p.width = width(value.trim() === "" ? 0 : value);
  else if (key === "value") p.value = value;
  else if (key === "format") {
    if (!PP_CREATED_FORMATS.includes(value)) return false;
    p.format = value;
  } else if (key === "align") {
    if (value !== "left" && value !== "right") return false;
    p.align = value;
  } else if (key === "pad") {
    if (value !== " " && value !== "0") return false;
    p.pad = value;
  } else return false;
  return true;
}

/** A new field for a header or trailer record, as wide as its content usually is. */
export function newPart(field: PpRecordField): PpRecordPart {
  const widths: Record<PpRecordField, number> = { constant: 1, acct: 12, created: 8, count: 8, total: 12, issues: 6, voids: 6, filler: 10 };
  return recordPart(field, widths[field], field === "constant" ? "H" : "");
}
