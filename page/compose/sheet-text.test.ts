import { describe, expect, it } from "vitest";
import { sheetText } from "./sheet-text";

const CHECK = { no: "1001", date: "2026-03-07", payee: "Globex Corp", amountCents: 125000, memo: "" };

describe("the check read as one sentence", () => {
  it.each<[string, Partial<typeof CHECK>, "printed" | "void" | undefined, string]>([
    ["a whole check, dated as the check prints it", {}, undefined, "Check 1001 to Globex Corp for $1,250.00, dated 03/07/2026"],
    ["a recorded one reads the same", {}, "printed", "Check 1001 to Globex Corp for $1,250.00, dated 03/07/2026"],
    ["a voided one says so first", {}, "void", "Void check 1001 to Globex Corp for $1,250.00, dated 03/07/2026"],
    ["the memo after the date", { memo: "Invoice 2291" }, undefined, "Check 1001 to Globex Corp for $1,250.00, dated 03/07/2026, memo Invoice 2291"],
    ["no payee yet", { payee: "" }, undefined, "Check 1001 for $1,250.00, dated 03/07/2026, with no payee"],
    ["an amount that is not one", { amountCents: NaN }, undefined, "Check 1001 to Globex Corp, dated 03/07/2026, with no amount"],
    // The sheet prints no amount of zero either.
    ["a zero amount", { amountCents: 0 }, undefined, "Check 1001 to Globex Corp, dated 03/07/2026, with no amount"],
    ["no date", { date: "" }, undefined, "Check 1001 to Globex Corp for $1,250.00, with no date"],
    ["a blank form", { payee: "", amountCents: NaN, date: "" }, undefined, "Check 1001, with no payee, no amount and no date"],
    ["no number", { no: "" }, undefined, "Check to Globex Corp for $1,250.00, dated 03/07/2026"],
    ["line breaks and runs of blanks in a value read as one space", { payee: "Globex\n  Corp", memo: " Q1\trent " }, undefined,
      "Check 1001 to Globex Corp for $1,250.00, dated 03/07/2026, memo Q1 rent"],
    ["cents and thousands", { amountCents: 100000005 }, undefined, "Check 1001 to Globex Corp for $1,000,000.05, dated 03/07/2026"],
  ])("%s", (_name, change, status, text) => {
    expect(sheetText({ ...CHECK, ...change }, status)).toBe(text);
  });
});
