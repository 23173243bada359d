import { describe, expect, it } from "vitest";
import { abaValid, amountWords, esc, fmtDate, fmtMoment, money, parseItems, toCents, today, under1000 } from "./arith";

describe("toCents", () => {
  // [typed text, cents or NaN for "no amount"]
  const cases: Array<[string | null | undefined, number]> = [
    ["1250", 125000],
    ["1,250.00", 125000],
    ["$ 1,250.5", 125050],
    ["1 250", 125000],
    ["1\u00a0250", 125000], // no-break space, as pasted from a bank statement
    ["1\u0085250", 125000], // next line is white space too
    ["1\ufeff250", NaN], // a byte order mark is not
    [".5", 50],
    ["5.", 500],
    ["12.345", 1235], // halves go up
    ["2.675", 268],
    ["1.005", 101], // a double times 100 gives 100.49999…
    ["0.285", 29], // … and 28.499999…
    ["0.0049", 0],
    ["999999999.99", 99999999999],
    ["1,2,3", 12300],
    ["", NaN],
    [null, NaN],
    [".", NaN],
    ["-5", NaN],
    ["1e3", NaN],
    ["1.2.3", NaN],
    ["abc", NaN],
    ["１２", NaN], // full-width digits
    ["٣", NaN], // Arabic-Indic digit
  ];
  it.each(cases)("%j gives %d", (text, cents) => {
    expect(toCents(text)).toBe(cents);
  });
});

describe("money, dates, escaping", () => {
  it.each([
    [123456, "1,234.56"],
    [5, "0.05"],
    [0, "0.00"],
    [99999999999, "999,999,999.99"],
  ])("money(%d) is %s", (cents, text) => expect(money(cents)).toBe(text));

  it.each([
    ["2026-03-07", "03/07/2026"],
    ["", ""],
    [null, ""],
  ])("fmtDate(%j) is %j", (iso, text) => expect(fmtDate(iso)).toBe(text));

  it("today is the local calendar date with two-digit month and day", () => {
    expect(today(new Date(2026, 2, 7, 23, 59))).toBe("2026-03-07");
  });

  it("a moment is its local day as the check prints it, then the time", () => {
    expect(fmtMoment(new Date(2026, 2, 7, 23, 59))).toMatch(/^03\/07\/2026 (11:59\sPM|23:59)$/);
  });

  it.each([
    [null, ""],
    [undefined, ""],
    [5, "5"],
    [`<a href="x">Tom & Jerry's</a>`, "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;"],
    ["&amp;", "&amp;amp;"],
  ])("esc(%j) is %j", (value, text) => expect(esc(value)).toBe(text));
});

describe("abaValid", () => {
  it.each([
    ["123456780", true],
    ["000000000", true],
    // Published routing numbers of real banks pass the checksum.
    ["021000021", true],
    ["011000015", true],
    ["026009593", true],
    ["121000248", true],
    ["322271627", true],
    // One digit changed, or two swapped, must fail.
    ["123456789", false],
    ["021000012", false],
    ["011000016", false],
    ["026005993", false],
    ["12345678", false],
    ["1234567800", false],
    ["12345678a", false],
    ["", false],
  ])("%s → %s", (routing, valid) => expect(abaValid(routing)).toBe(valid));
});

describe("amountWords", () => {
  it.each([
    [0, "Zero and 00/100"],
    [7, "Zero and 07/100"],
    [100, "One and 00/100"],
    [2100, "Twenty-One and 00/100"],
    [11500, "One Hundred Fifteen and 00/100"],
    [31415, "Three Hundred Fourteen and 15/100"],
    [100000, "One Thousand and 00/100"],
    [123456, "One Thousand Two Hundred Thirty-Four and 56/100"],
    [1000000, "Ten Thousand and 00/100"],
    [100000000, "One Million and 00/100"],
    [100100000, "One Million One Thousand and 00/100"],
    [1000001500, "Ten Million Fifteen and 00/100"],
    [1234567890, "Twelve Million Three Hundred Forty-Five Thousand Six Hundred Seventy-Eight and 90/100"],
    [99999999999, "Nine Hundred Ninety-Nine Million Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Nine and 99/100"],
    [200000000000, "Two Billion and 00/100"],
  ])("%d cents", (cents, words) => expect(amountWords(cents)).toBe(words));

  it.each([
    [0, ""],
    [105, "One Hundred Five"],
    [342, "Three Hundred Forty-Two"],
    [19, "Nineteen"],
    [90, "Ninety"],
  ])("under1000(%d)", (n, words) => expect(under1000(n)).toBe(words));
});

describe("parseItems", () => {
  it.each([
    ["Invoice 2291 | 1250.00", "Invoice 2291", "$1,250.00"],
    ["Freight", "Freight", ""],
    ["Parts | see attached", "Parts", "see attached"],
    ["A|B | 12", "A|B", "$12.00"],
    ["| 5", "", "$5.00"],
    ["Credit | -20.00", "Credit", "-20.00"],
    ["Item |", "Item", ""],
    ["Deposit | $1,000", "Deposit", "$1,000.00"],
    ["Discount | .5", "Discount", "$0.50"],
  ])("%j", (line, d, a) => expect(parseItems(line)).toEqual([{ d, a }]));

  it("keeps line order, trims carriage returns and drops blank lines", () => {
    expect(parseItems("First | 1\r\n\n   \r\nSecond\r\n")).toEqual([
      { d: "First", a: "$1.00" },
      { d: "Second", a: "" },
    ]);
    expect(parseItems(" \n\t\n")).toEqual([]);
    expect(parseItems(null)).toEqual([]);
  });
});
