// Finding checks in the register, DOM-free. The search texts are made once per change of the
// checks; each keystroke then only compares strings. When the new query contains the last one,
// only the checks the last one found can match, so typing on narrows the last result instead
// of going through every check again.
import type { CheckRecord } from "../state/types";

/** The text a check is found by: its number, payee and memo, lowercased. */
export function haystack(r: CheckRecord): string {
  return [r.no, r.payee, r.memo ?? ""].join(" ").toLowerCase();
}

export interface SearchResult {
  /** The query as searched: trimmed and lowercased. */
  query: string;
  /** Positions in the searched list of the checks that match, in list order. */
  matches: number[];
}

/** The query the register searches for, from what the search box holds. */
export function searchQuery(typed: string): string {
  return typed.trim().toLowerCase();
}

/**
 * The checks whose search text contains `query`; `last` is the result of the same haystacks for
 * an earlier query, used when every match of the new query must be among its matches.
 */
export function searchChecks(haystacks: readonly string[], query: string, last?: SearchResult): SearchResult {
  if (query === "") return { query, matches: haystacks.map((_h, i) => i) };
  const from = last && last.query !== "" && query.includes(last.query) ? last.matches : null;
  const matches: number[] = [];
  if (from) {
    for (const i of from) if (haystacks[i]!.includes(query)) matches.push(i);
  } else {
    for (let i = 0; i < haystacks.length; i++) if (haystacks[i]!.includes(query)) matches.push(i);
  }
  return { query, matches };
}
