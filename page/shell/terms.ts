// Terms acceptance: the dialog that must be accepted before anything prints.
import { S } from "../state/store";
import type { Prefs } from "../state/types";

export const TERMS_VERSION = 1;

export function prefs(): Prefs {
  const p = (S.prefs ??= { showTutorial: true, terms: null });
  if (typeof p.showTutorial !== "boolean") p.showTutorial = true;
  if (p.terms === undefined) p.terms = null;
  return p;
}

export function termsAccepted(): boolean {
  const t = prefs().terms;
  return !!t && typeof t.v === "number" && t.v >= TERMS_VERSION;
}

export function openTerms(): void {}

export function bindTerms(): void {}
