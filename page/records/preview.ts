// Rebuilds every preview from the active account and the check on the Write form.
import { buildSheet } from "../compose/sheet";
import { fitPreview, previewContainers } from "../compose/preview";
import { fmtOf } from "../compose/geometry";
import { abaValid, amountWords, esc } from "../state/arith";
import { A } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { isMultiCheck } from "./ledger";
import { formCheck } from "./write";

const POSITIONS = ["top", "middle", "bottom"];

export function renderPreview(): void {
  const a = A();
  const draft = formCheck();
  // An empty number box previews the number the account would print next; printing itself refuses it.
  const c = draft.no ? draft : { ...draft, no: String(a.nextNo) };

  for (const wrap of previewContainers()) wrap.replaceChildren(buildSheet(a, c, "preview"));
  fitPreview();

  renderWriteTexts(a, c);
}

/** The account problems that would stop a blank-stock check, shown before the user tries to print. */
export function accountWarnings(a: Pick<Account, "stock" | "routing" | "acct">): string[] {
  if (a.stock !== "blank") return [];
  const warnings: string[] = [];
  if (!a.routing || !a.acct) {
    warnings.push("Blank checks need your bank's routing number and your account number for the line at the bottom. Add them under Accounts.");
  }
  if (a.routing && !abaValid(a.routing)) {
    warnings.push("The routing number on this account doesn't pass the standard checksum. Double-check it under Accounts.");
  }
  return warnings;
}

/** The Write tab's live texts beside the preview: words, caption, account warnings, ghost note. */
function renderWriteTexts(a: Account, c: CheckDraft): void {
  const words = document.getElementById("cWords");
  if (words) {
    const cents = c.amountCents;
    words.textContent = Number.isFinite(cents) && cents > 0 ? `${amountWords(cents)} dollars` : "";
  }
  const info = document.getElementById("previewInfo");
  if (info) {
    const position = isMultiCheck(a) ? `, ${POSITIONS[Number(a.slot)] ?? POSITIONS[0]} position` : "";
    info.textContent = fmtOf(a).name + position;
  }
  const warn = document.getElementById("writeWarn");
  if (warn) warn.innerHTML = accountWarnings(a).map((w) => `<p class="warn">${esc(w)}</p>`).join("");
  const ghostNote = document.getElementById("ghostNote");
  if (ghostNote) ghostNote.hidden = a.stock === "blank";
}
