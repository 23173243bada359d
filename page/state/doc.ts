// The state document: defaults of every record, identifiers, and the repair and migration of
// documents written by earlier versions or damaged on disk.
import { readyTemplates, repairPositivePay } from "./pp-templates";
import {
  ACCOUNT_KINDS, CHECK_FALLBACK, CHECK_KINDS, cleanAll, cleanFieldsBy, cleanMembers, cleanTops, isRecord, nestsDeeperThan,
  PAYEE_KINDS, TEXT_LINE_FALLBACK, TEXT_LINE_KINDS,
} from "./clean";
import type { Account, FormatKey, Labels, RunCheck, StateDoc } from "./types";

export { isRecord };

export const FORMAT_KEYS: readonly FormatKey[] = ["top", "middle", "bottom", "three", "wallet", "wallet0", "custom"];
const VOUCHER_KEYS: readonly string[] = ["top", "middle", "bottom"];

export const BUILTIN_MICR_RECORD_NAME = "Pennaloft MICR (built in)";

export const DEFAULT_LABELS: Readonly<Labels> = Object.freeze({
  date: "DATE",
  payTo: "PAY TO THE\nORDER OF",
  dollars: "DOLLARS",
  memo: "MEMO",
  sig: "AUTHORIZED SIGNATURE",
  bankFallback: "",
});

/** Identifiers are compared as text: a hand-edited or imported file may hold numbers. */
export function sameId(x: unknown, y: unknown): boolean {
  return String(x) === String(y);
}

export function uid(): string {
  return Math.random().toString(36).slice(2, 9) + Date.now().toString(36);
}

export function newAccount(name: string): Account {
  return {
    id: uid(),
    name: name || "New account",
    addr1: "",
    addr2: "",
    addr3: "",
    bankName: "",
    bankAddr: "",
    fraction: "",
    routing: "",
    acct: "",
    nextNo: 1001,
    stock: "preprinted",
    layout: "top",
    slot: 0,
    offX: 0,
    offY: 0,
    tops: {},
    custom: { W: 8.5, H: 3.5, x: 0, y: 0 },
    micrStyle: "auto",
    fontPt: 11,
    micrPt: 12,
    fieldsBy: {},
    signature: null,
    stockPhoto: null,
    stockPhotoX: 0,
    stockPhotoY: 0,
    printSig: false,
    valueFont: "Courier Prime",
    valueBold: true,
    labelFont: "Public Sans",
    logo: null,
    printLogo: true,
    logoPos: { x: 0.45, y: 0.25, h: 0.6 },
    texts: [],
    labels: { ...DEFAULT_LABELS },
    ppTemplates: readyTemplates(),
    ppTemplateId: "csv",
  };
}

export function builtinMicrRecord() {
  return { name: BUILTIN_MICR_RECORD_NAME, builtin: true };
}

/** The document a first start (or an unusable store) begins with. */
export function firstRunDocument(): StateDoc {
  const account = newAccount("");
  account.name = "";
  return { accounts: [account], activeId: account.id, checks: [], payees: [], fonts: [], micrFont: null };
}

/**
 * A number read from stored data: a number, or text that reads as one. Anything else (missing,
 * not finite, a hand-edited object) is `fallback`, so no reader of the document ever sees NaN.
 */
export function storedNumber(value: unknown, fallback = 0): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? n : fallback;
}

/** A stored size: like `storedNumber`, and zero counts as missing too. */
export function storedSize(value: unknown, fallback: number): number {
  return storedNumber(value, fallback) || fallback;
}

/**
 * A parsed value can serve as a document when it has at least one account record and nests no
 * deeper than a document can.
 */
export function usableDocument(value: unknown): value is StateDoc {
  return isRecord(value) && Array.isArray(value.accounts) && value.accounts.some(isRecord) && !nestsDeeperThan(value);
}

function recordsOnly<T>(value: unknown): T[] {
  // Entries that are not records cannot be displayed and would break every render.
  return Array.isArray(value) ? (value.filter(isRecord) as T[]) : [];
}

function overlay<T extends object>(defaults: T, stored: unknown): T {
  return { ...defaults, ...(isRecord(stored) ? stored : {}) } as T;
}

const RUN_TEXT_FIELDS = ["no", "date", "payee", "memo", "address", "itemsText"] as const;

/**
 * The run's checks as every reader expects them: records of accounts that still exist, text
 * fields as text. What is still wrong (a bad number or amount) is refused when the run prints.
 */
function runChecks(value: unknown, accounts: readonly Account[]): RunCheck[] {
  return recordsOnly<Record<string, unknown>>(value)
    .filter((r) => accounts.some((a) => sameId(a.id, r.acctId)))
    .map((r) => {
      for (const key of RUN_TEXT_FIELDS) r[key] = typeof r[key] === "string" ? r[key] : r[key] == null ? "" : String(r[key]);
      r.amountCents = storedNumber(r.amountCents, NaN);
      r.savePayee = r.savePayee !== false;
      if (typeof r.id !== "string" || !r.id) r.id = uid();
      return r as RunCheck;
    });
}

/** Records whose `id` is missing or was of no usable kind get a fresh one, so actions can find them. */
function withIds<T extends Record<string, unknown>>(records: T[]): T[] {
  for (const record of records) if (!("id" in record)) (record as Record<string, unknown>).id = uid();
  return records;
}

/** Everything outside the accounts, cleaned to what the page reads. */
function cleanShared(doc: StateDoc): void {
  const bag = doc as Record<string, unknown>;
  cleanMembers(bag, { activeId: "id" }, { activeId: "" });
  for (const check of doc.checks) cleanMembers(check, CHECK_KINDS, CHECK_FALLBACK);
  withIds(doc.checks);
  for (const payee of doc.payees) cleanMembers(payee as unknown as Record<string, unknown>, PAYEE_KINDS, { name: "", address: "" });
  for (const font of doc.fonts) cleanMembers(font as unknown as Record<string, unknown>, { id: "id", name: "text", data: "font" }, { name: "" });
  // A font entry without its file has nothing to draw with; lines that named it fall back.
  doc.fonts = withIds(doc.fonts.filter((f) => "data" in f) as unknown as Array<Record<string, unknown>>) as unknown as StateDoc["fonts"];
  if (isRecord(doc.micrFont)) cleanMembers(doc.micrFont, { name: "text", data: "font", builtin: "flag" }, { name: "", builtin: false });
  if ("micrMap" in doc && !isRecord(doc.micrMap)) delete doc.micrMap;
  if (isRecord(doc.micrMap)) cleanMembers(doc.micrMap, { t: "text", o: "text" }, { t: "A", o: "C" });
  if ("prefs" in doc && !isRecord(doc.prefs)) delete doc.prefs;
  if (isRecord(doc.prefs)) {
    const prefs = doc.prefs;
    cleanMembers(prefs, { showTutorial: "flag" }, { showTutorial: true });
    const terms = prefs.terms;
    if (terms !== undefined && terms !== null) {
      const usable = isRecord(terms) && typeof terms.v === "number" && Number.isFinite(terms.v) && typeof terms.at === "string";
      if (!usable) prefs.terms = null;
    }
  }
}

/**
 * Repairs and migrates a document in place. It keeps every key it does not know, and brings
 * every value the page reads to the kind it reads (see clean.ts).
 */
export function normalize(doc: StateDoc): StateDoc {
  doc.accounts = recordsOnly(doc.accounts);
  doc.checks = recordsOnly(doc.checks);
  doc.payees = recordsOnly(doc.payees);
  doc.fonts = recordsOnly(doc.fonts);
  cleanShared(doc);
  if (!isRecord(doc.micrFont) || !doc.micrFont.data) doc.micrFont = builtinMicrRecord();

  for (const account of doc.accounts as Array<Account & Record<string, unknown>>) {
    const defaults: Record<string, unknown> = { ...newAccount(typeof account.name === "string" ? account.name : "") };
    cleanMembers(account, ACCOUNT_KINDS, defaults);
    for (const key of Object.keys(defaults)) {
      if (!(key in account)) account[key] = defaults[key];
    }
    if ("fields" in account) {
      const byGroup = account.fieldsBy;
      if (isRecord(account.fields) && (!isRecord(byGroup) || Object.keys(byGroup).length === 0)) {
        account.fieldsBy = { biz: account.fields as never };
      }
      delete account.fields;
    }
    if ("sections" in account) {
      if (Array.isArray(account.sections) && VOUCHER_KEYS.includes(account.layout)) {
        account.tops = { ...(isRecord(account.tops) ? account.tops : {}), [account.layout]: account.sections };
      }
      delete account.sections;
    }
    if (!FORMAT_KEYS.includes(account.layout)) account.layout = "top";
    account.fieldsBy = cleanFieldsBy(account.fieldsBy);
    account.tops = cleanTops(account.tops);
    const custom = { W: 8.5, H: 3.5, x: 0, y: 0 };
    account.custom = overlay(custom, account.custom);
    cleanMembers(account.custom, { W: "number", H: "number", x: "number", y: "number" }, custom);
    const logoPos = { x: 0.45, y: 0.25, h: 0.6 };
    account.logoPos = overlay(logoPos, account.logoPos);
    cleanMembers(account.logoPos, { x: "number", y: "number", h: "number" }, logoPos);
    const lines = recordsOnly<Record<string, unknown>>(account.texts);
    for (const line of lines) cleanMembers(line, TEXT_LINE_KINDS, TEXT_LINE_FALLBACK);
    account.texts = withIds(lines) as unknown as Account["texts"];
    account.labels = overlay({ ...DEFAULT_LABELS }, account.labels);
    repairPositivePay(account);
    cleanAll(account.labels, "text", DEFAULT_LABELS);
  }

  if ("run" in doc) doc.run = runChecks(doc.run, doc.accounts);
  if (!doc.accounts.some((a) => sameId(a.id, doc.activeId))) doc.activeId = doc.accounts[0]?.id ?? "";
  return doc;
}
