// Whether a check draft may be printed for an account: the first rule it breaks, in the order
// the user is told about them.
import { abaValid } from "../state/arith";
import type { Account, CheckDraft } from "../state/types";

export const TOO_LARGE_CENTS = 1e11;

export function validate(a: Pick<Account, "stock" | "routing" | "acct">, c: CheckDraft): string {
  if (!/^[0-9]+$/.test(c.no) || !/[1-9]/.test(c.no)) return "Enter a check number.";
  if (!c.date) return "Pick a date.";
  if (!c.payee) return "Enter who the check is payable to.";
  if (!(Number.isFinite(c.amountCents) && c.amountCents > 0)) return "Enter an amount greater than zero, like 1250.00.";
  if (c.amountCents >= TOO_LARGE_CENTS) return "That amount is too large for one check.";
  // Pre-printed stock already carries the bank line, so the bank details are only on record.
  if (a.stock === "blank") {
    if (!abaValid(a.routing)) return "Blank stock needs a valid 9-digit routing number. Add it under Accounts.";
    if (!/^[0-9]{4,17}$/.test(String(a.acct ?? ""))) return "Blank stock needs the bank account number. Add it under Accounts.";
  }
  return "";
}
