// The check on a sheet as one sentence, read the way a person reads a check aloud. A screen
// reader is given this instead of the hundred positioned pieces the sheet is drawn from, which
// it would read in drawing order ("DATE", "03/07/2026", "PAY TO THE", …).
import { fmtDate, money } from "../state/arith";
import type { CheckDraft } from "../state/types";

/** The whole of a value on one line: a payee pasted with a line break is still one name. */
function oneLine(text: unknown): string {
  return String(text ?? "").replace(/\s+/g, " ").trim();
}

/**
 * "Check 1001 to Globex Corp for $1,250.00, dated 03/07/2026". What the check does not carry
 * yet is said at the end, since a check without a payee or an amount is not one to print. The
 * amount is read as the sheet prints it: only a positive one is printed.
 */
export function sheetText(c: Pick<CheckDraft, "no" | "date" | "payee" | "amountCents" | "memo">, status?: "printed" | "void"): string {
  const no = oneLine(c.no);
  const payee = oneLine(c.payee);
  const memo = oneLine(c.memo);
  const hasAmount = Number.isFinite(c.amountCents) && c.amountCents > 0;
  let text = status === "void" ? "Void check" : "Check";
  if (no) text += ` ${no}`;
  if (payee) text += ` to ${payee}`;
  if (hasAmount) text += ` for $${money(c.amountCents)}`;
  if (c.date) text += `, dated ${fmtDate(c.date)}`;
  if (memo) text += `, memo ${memo}`;
  const missing = [!payee && "no payee", !hasAmount && "no amount", !c.date && "no date"].filter((m): m is string => !!m);
  if (missing.length) text += `, with ${missing.length > 1 ? `${missing.slice(0, -1).join(", ")} and ${missing.at(-1)}` : missing[0]}`;
  return text;
}
