// The Write and Design tabs' preview of the check being written, and the Write tab's live texts
// beside it: the amount in words, the format caption and the account's warnings.
import { drawSheet, sheetLayoutFor } from "../compose/sheet";
import { sheetText } from "../compose/sheet-text";
import { fitPreview, previewContainers } from "../compose/fit";
import { fmtOf, geo } from "../compose/geometry";
import { abaValid, amountWords, esc } from "../state/arith";
import { A } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { byId, setText } from "../shell/dom";
import { formCheck } from "./form";
import { isMultiCheck } from "./ledger";
import { draftWarnings, fitNotes, TOO_LARGE, TOO_LARGE_CENTS } from "./validate";

const POSITIONS = ["top", "middle", "bottom"];

export function renderPreview(): void {
  const a = A();
  const draft = formCheck();
  // An empty number box previews the number the account would print next; printing itself refuses it.
  const c = draft.no ? draft : { ...draft, no: String(a.nextNo) };

  const layout = sheetLayoutFor(a, c, "preview");
  // A screen reader hears the check as one sentence, an image's name, instead of the sheet's
  // hundred pieces. The image is an empty element over the sheet, not the sheet itself: WebKit
  // would give an image holding the sheet the pieces' text run together ("Harbor StudioBank
  // name1001DATE…") as its text.
  const spoken = sheetText(c);
  for (const wrap of previewContainers()) {
    drawSheet(wrap, layout);
    wrap.querySelector(":scope > .sheet")?.setAttribute("aria-hidden", "true");
    const alt = wrap.querySelector(":scope > .preview-alt");
    if (alt && alt.getAttribute("aria-label") !== spoken) alt.setAttribute("aria-label", spoken);
  }
  fitPreview(geo(a));

  renderWriteTexts(a, c, fitNotes(layout.fit));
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
function renderWriteTexts(a: Account, c: CheckDraft, fitted: string[]): void {
  const cents = c.amountCents;
  // The words of an amount no check can carry run to any length; the room under the box holds
  // the longest that prints, and for the rest says why there are none.
  const tooLarge = Number.isFinite(cents) && cents >= TOO_LARGE_CENTS;
  const words = byId("cWords");
  setText(words, tooLarge ? TOO_LARGE : Number.isFinite(cents) && cents > 0 ? `${amountWords(cents)} dollars` : "");
  words.classList.toggle("too-large", tooLarge);
  const position = isMultiCheck(a) ? `, ${POSITIONS[Number(a.slot)] ?? POSITIONS[0]} position` : "";
  setText(byId("previewInfo"), fmtOf(a).name + position);
  const warnings = [...draftWarnings(c), ...accountWarnings(a), ...fitted].map((w) => `<p class="warn">${esc(w)}</p>`).join("");
  // Rewritten only when they change, as setText does for the texts.
  if (warningsShown !== warnings) {
    byId("writeWarn").innerHTML = warnings;
    warningsShown = warnings;
  }
  byId("ghostNote").hidden = a.stock === "blank";
}

let warningsShown: string | undefined;
