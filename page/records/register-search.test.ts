import { describe, expect, it } from "vitest";
import type { CheckRecord } from "../state/types";
import { haystack, searchChecks, searchQuery, type SearchResult } from "./register-search";

const rec = (no: unknown, payee: unknown, memo: unknown): CheckRecord =>
  ({ id: `id${String(no)}`, acctId: "a1", no, date: "2026-03-07", payee, amountCents: 100, memo, status: "printed" }) as CheckRecord;

const CHECKS = [
  rec("1001", "Acme Supply", "Rent, March"),
  rec("1002", "ACME supply", ""),
  rec("1010", "Bob's Bakery", "rent"),
  rec(1011, "Payee 4", undefined),
  rec("1012", "Payee 42", "Memo 4"),
  rec("1020", "Payee 420", null),
  rec("2001", "Zed", "acme refund"),
];
const HAYSTACKS = CHECKS.map(haystack);

/** What every query must find: a scan of all checks, written out plainly. */
const fullScan = (q: string) => HAYSTACKS.flatMap((h, i) => (h.includes(q) ? [i] : []));

describe("searchChecks", () => {
  // Typing, deleting, retyping and pasting: each step may reuse the last result only when that
  // cannot lose a match, so every step must equal a search from scratch.
  it.each([
    ["typing on narrows", ["a", "ac", "acm", "acme", "acme ", "acme s"]],
    ["deleting widens again", ["payee 42", "payee 4", "payee ", "payee", "p", ""]],
    ["a query inside the last one is no narrowing", ["payee 42", "42", "2", "20"]],
    ["a query that contains the last one in the middle", ["2", "42", "ee 42", "payee 420"]],
    ["a replaced query", ["rent", "bob", "zed", "1"]],
    ["to no match and back", ["acme", "acmex", "acme", "acm"]],
    ["numbers stored as numbers", ["10", "101", "1011", "1011 payee"]],
    ["the empty query between", ["rent", "", "rent, m", ""]],
  ])("%s", (_name, queries) => {
    let last: SearchResult | undefined;
    for (const q of queries) {
      const found = searchChecks(HAYSTACKS, q, last);
      expect(found.matches, `query "${q}"`).toEqual(fullScan(q));
      last = found;
    }
  });

  it("finds by number, payee and memo, whatever the case, and nothing by a missing memo", () => {
    expect(searchChecks(HAYSTACKS, searchQuery("  ACME  ")).matches).toEqual([0, 1, 6]);
    expect(searchChecks(HAYSTACKS, "1011").matches).toEqual([3]);
    expect(searchChecks(HAYSTACKS, "undefined").matches).toEqual([]);
    expect(searchChecks(HAYSTACKS, "null").matches).toEqual([]);
  });
});
