// Positive Pay file formats kept with each account: the ready ones a new account starts with,
// and the repair of stored ones, which a hand-edited backup or an older version may have bent.
import type { Account, PpColumn, PpField, PpTemplate } from "./types";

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
export const PP_DATE_FORMATS: readonly PpTemplate["dateFormat"][] = ["MMDDYYYY", "MM/DD/YYYY", "YYYYMMDD", "YYYY-MM-DD"];
export const PP_DELIMITERS: readonly string[] = [",", ";", "|", "\t"];

/** The widest a column may be; wider is no bank's format and only a typing slip. */
export const PP_MAX_WIDTH = 200;

function column(field: PpField, width: number, title: string, value = ""): PpColumn {
  return { field, width, title, value };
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
    ...changes,
  };
}

/** Fresh copies of the three ready formats, so that no two accounts share one. */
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
