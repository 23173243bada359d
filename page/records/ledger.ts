// What recording a printed check changes in the state document: the register, the account's
// next number and sheet position, and the saved payees. No DOM here.
import { sameId, storedNumber, uid } from "../state/doc";
import { fmtOf } from "../compose/geometry";
import type { Account, CheckDraft, CheckRecord, Payee, StateDoc } from "../state/types";

/** The check that went to the printer, kept until the user says whether it printed. */
export interface PendingPrint {
  acctId: string;
  c: CheckDraft;
  savePayee: boolean;
}

/** The record a new print of this number would overwrite; a voided record is never reused. */
export function liveRecord(checks: readonly CheckRecord[], acctId: string, no: string): CheckRecord | undefined {
  // Numbers and identifiers are compared as text: a hand-edited backup may hold 1001, not "1001".
  return checks.find((r) => sameId(r.acctId, acctId) && String(r.no) === no && r.status !== "void");
}

export function isMultiCheck(a: Pick<Account, "layout">): boolean {
  const fmt = fmtOf(a);
  return !fmt.voucher && !fmt.custom;
}

export function upsertPayee(name: string, address: string, payees: Payee[]): void {
  if (!name) return;
  const key = name.toLowerCase();
  const found = payees.find((p) => String(p.name ?? "").toLowerCase() === key);
  if (found) {
    found.name = name;
    if (address) found.address = address;
  } else {
    payees.push({ name, address: address || "" });
  }
  payees.sort((x, y) => String(x.name ?? "").localeCompare(String(y.name ?? "")));
}

/** The times a recorded check was printed again from the register, oldest first. */
export function reprintTimes(r: CheckRecord): string[] {
  return Array.isArray(r.reprints) ? r.reprints.filter((t): t is string => typeof t === "string" && !Number.isNaN(Date.parse(t))) : [];
}

/** A second negotiable copy leaves a trace on its record. */
export function noteReprint(r: CheckRecord, now: Date = new Date()): void {
  r.reprints = [...reprintTimes(r), now.toISOString()];
}

/** The local calendar day of a stored time, ISO as in the files: 2026-03-07. */
export function localDay(iso: string): string {
  const d = new Date(iso);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

/** The content of a check, without whatever else the object carrying it holds. */
export function draftFields(c: CheckDraft): CheckDraft {
  const { no, date, payee, amountCents, memo, address, itemsText } = c;
  return { no, date, payee, amountCents, memo, address, itemsText };
}

/** Writes the pending print into the document; null when its account is gone. */
export function applyRecord(doc: StateDoc, p: PendingPrint, now: Date = new Date()): Account | null {
  const a = doc.accounts.find((x) => sameId(x.id, p.acctId));
  if (!a) return null;
  const c = p.c;
  const existing = liveRecord(doc.checks, a.id, c.no);
  const rec: CheckRecord = {
    id: existing?.id ?? uid(),
    acctId: a.id,
    ...draftFields(c),
    status: "printed",
    printedAt: now.toISOString(),
  };
  if (existing) {
    // The bank holds what was sent of the old print; a changed check must go to it again.
    const changed = existing.date !== rec.date || existing.payee !== rec.payee || existing.amountCents !== rec.amountCents;
    Object.assign(existing, rec);
    if (changed) {
      delete existing.ppSent;
      delete existing.ppSentAs;
    }
  } else doc.checks.push(rec);

  a.nextNo = Math.max(storedNumber(a.nextNo, 1), Number(c.no) + 1);
  if (isMultiCheck(a)) {
    const slots = fmtOf(a).tops?.length || 3;
    a.slot = (storedNumber(a.slot, 0) + 1) % slots;
  }
  if (p.savePayee) upsertPayee(c.payee, c.address, doc.payees);
  return a;
}
