// The preferences in the state document: the terms acceptance and whether the tour starts by
// itself. A leaf, so that the terms and the tour, which start one another, can both read it.
import { S } from "../state/store";
import type { Prefs } from "../state/types";

export function prefs(): Prefs {
  if (!S.prefs || typeof S.prefs !== "object") S.prefs = { showTutorial: true, terms: null };
  const p = S.prefs;
  if (p.showTutorial === undefined) p.showTutorial = true;
  if (p.terms === undefined) p.terms = null;
  return p;
}
