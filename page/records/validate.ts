// Whether a check draft may be printed for an account: the first rule it breaks, in the order
// the user is told about them.
import { abaValid } from "../state/arith";
import type { FittedField, SheetFit } from "../compose/sheet-layout";
import type { Account, CheckDraft } from "../state/types";
import type { DraftField } from "./message-life";

export const TOO_LARGE_CENTS = 1e11;
export const TOO_LARGE = "That amount is too large for one check.";

/** The first rule a draft breaks, and the form's box that holds the value at fault (none for the account's). */
export interface Refusal {
  message: string;
  field?: DraftField;
}

export function refusalOf(a: Pick<Account, "stock" | "routing" | "acct">, c: CheckDraft): Refusal | null {
  if (!/^[0-9]+$/.test(c.no) || !/[1-9]/.test(c.no)) return { message: "Enter a check number.", field: "cNo" };
  if (!c.date) return { message: "Pick a date.", field: "cDate" };
  if (!c.payee) return { message: "Enter who the check is payable to.", field: "cPayee" };
  if (!(Number.isFinite(c.amountCents) && c.amountCents > 0)) return { message: "Enter an amount greater than zero, like 1250.00.", field: "cAmount" };
  if (c.amountCents >= TOO_LARGE_CENTS) return { message: TOO_LARGE, field: "cAmount" };
  // Pre-printed stock already carries the bank line, so the bank details are only on record.
  if (a.stock === "blank") {
    if (!abaValid(a.routing)) return { message: "Blank stock needs a valid 9-digit routing number. Add it under Accounts." };
    if (!/^[0-9]{4,17}$/.test(String(a.acct ?? ""))) return { message: "Blank stock needs the bank account number. Add it under Accounts." };
  }
  return null;
}

export function validate(a: Pick<Account, "stock" | "routing" | "acct">, c: CheckDraft): string {
  return refusalOf(a, c)?.message ?? "";
}

/**
 * What the preview says at once about the draft's values that cannot print, before Print is
 * pressed: the same words Print would refuse with. An empty or unfinished value is not one of
 * them; the form asks for it when it is printed.
 */
export function draftWarnings(c: Pick<CheckDraft, "amountCents">): string[] {
  return Number.isFinite(c.amountCents) && c.amountCents >= TOO_LARGE_CENTS ? [`${TOO_LARGE} It can't be printed.`] : [];
}

/** What the form says when the desktop program reports that a print did not happen. */
export function notPrintedMessage(outcome: "cancelled" | "failed"): string {
  return outcome === "cancelled"
    ? "The print was cancelled, so nothing was recorded. The check number stays the same."
    : "The print failed, so nothing was recorded. The check number stays the same.";
}

const TOO_LONG: Record<FittedField, string> = {
  payee: "The payee's name is too long for the pay-to line, even in smaller type. Shorten it, or move the field under Layout & alignment.",
  amountNum: "The amount doesn't fit in the amount box, even in smaller type. Move the amount field left under Layout & alignment.",
  amountWords:
    "The amount in words doesn't fit on this check, even in smaller type on two lines. Move the amount-in-words field left under Layout & alignment, or pick a narrower font under Design.",
  address:
    "The mailing address doesn't fit between the amount in words, the memo and the signature, even in smaller type. Shorten its lines or use fewer, or move the field under Layout & alignment.",
  memo: "The memo is too long for the memo line, even in smaller type. Shorten it, or move the field under Layout & alignment.",
};

const SET_SMALLER: Record<FittedField, string> = {
  payee: "The payee's name is set in smaller type to fit the pay-to line.",
  amountNum: "The amount is set in smaller type to fit its box.",
  amountWords: "The amount in words is set in smaller type to print whole.",
  address: "The mailing address is set in smaller type to fit its space.",
  memo: "The memo is set in smaller type to fit its line.",
};

/** The form's box that holds each value the sheet fits. */
const FIT_FIELD: Partial<Record<FittedField, DraftField>> = { payee: "cPayee", amountNum: "cAmount", amountWords: "cAmount" };

/** Why a laid-out check must not print: a value that cannot be shown whole. Empty when none. */
export function fitProblem(fit: SheetFit): string {
  return fitRefusal(fit)?.message ?? "";
}

export function fitRefusal(fit: SheetFit): Refusal | null {
  const key = fit.overflow[0];
  return key ? { message: TOO_LONG[key], field: FIT_FIELD[key] } : null;
}

/** What the preview tells about values that were set smaller, or cannot print at all. */
export function fitNotes(fit: SheetFit): string[] {
  return [...fit.overflow.map((key) => TOO_LONG[key]), ...fit.smaller.map((key) => SET_SMALLER[key])];
}
