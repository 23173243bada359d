// Terms acceptance: nothing prints until the current terms have been accepted, and the
// acceptance is kept in the state document's preferences with the version accepted.
import { commit, S } from "../state/store";
import { byId } from "./dom";
import { prefs } from "./prefs";
import { startTutorial } from "./tour";

/** Raising this asks every user to accept the terms again. */
export const TERMS_VERSION = 1;

export function termsAccepted(): boolean {
  const terms = prefs().terms;
  return !!terms && typeof terms.v === "number" && terms.v >= TERMS_VERSION;
}

/** The gate in front of every print: until the terms are accepted it shows them and says no. */
export function printAllowed(): boolean {
  if (termsAccepted()) return true;
  openTerms();
  return false;
}

const dialog = () => byId<HTMLDialogElement>("termsDlg");

export function openTerms(): void {
  const accepted = termsAccepted();
  const accept = byId<HTMLButtonElement>("termsAccept");
  byId<HTMLInputElement>("termsCheck").checked = accepted;
  accept.disabled = !accepted;
  accept.textContent = accepted ? "Close" : "Accept and continue";
  byId("termsDecline").hidden = accepted;
  byId("termsDeclined").hidden = true;
  const dlg = dialog();
  if (!dlg.open) dlg.showModal();
}

export function bindTerms(): void {
  const dlg = dialog();
  const check = byId<HTMLInputElement>("termsCheck");
  const accept = byId<HTMLButtonElement>("termsAccept");

  // Escape must not get the user past the terms. Chromium only lets a page cancel the close
  // after a user gesture, and Escape is no gesture, so the key itself is stopped as well.
  dlg.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !termsAccepted()) e.preventDefault();
  });
  dlg.addEventListener("cancel", (e) => {
    if (!termsAccepted()) e.preventDefault();
  });
  dlg.addEventListener("close", () => {
    if (!termsAccepted()) openTerms();
  });

  check.addEventListener("change", () => {
    accept.disabled = !check.checked;
    byId("termsDeclined").hidden = true;
  });
  accept.addEventListener("click", () => {
    const first = !termsAccepted();
    if (first) {
      const accepted = { v: TERMS_VERSION, at: new Date().toISOString() };
      commit(() => {
        prefs().terms = accepted;
      }, ["prefs"]);
    }
    dlg.close();
    if (first && prefs().showTutorial) startTutorial();
  });
  byId("termsDecline").addEventListener("click", () => {
    byId("termsDeclined").hidden = false;
    check.checked = false;
    accept.disabled = true;
  });
  byId("btnTerms").addEventListener("click", openTerms);
}
