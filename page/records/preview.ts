// Rebuilds every preview from the active account and the check on the Write form.
import { buildSheet } from "../compose/sheet";
import { fitPreview, previewContainers } from "../compose/preview";
import { A } from "../state/store";
import { formCheck } from "./write";

export function renderPreview(): void {
  const a = A();
  const draft = formCheck();
  // An empty number box previews the number the account would print next; printing itself refuses it.
  const c = draft.no ? draft : { ...draft, no: String(a.nextNo) };

  for (const wrap of previewContainers()) wrap.replaceChildren(buildSheet(a, c, "preview"));
  fitPreview();

  renderWriteTexts(a, c);
}

/** The Write tab's live texts beside the preview: words, caption, account warnings, ghost note. */
function renderWriteTexts(a: ReturnType<typeof A>, _c: ReturnType<typeof formCheck>): void {
  const ghostNote = document.getElementById("ghostNote");
  if (ghostNote) ghostNote.hidden = a.stock === "blank";
}
