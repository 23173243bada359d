import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import { readyTemplates } from "../state/pp-templates";
import type { Account, CheckRecord, PpTemplate } from "../state/types";
import { asciiText, markSent, positivePayFile, ppFileName, type PpRange } from "./positive-pay";

function rec(no: string, changes: Partial<CheckRecord> = {}): CheckRecord {
  return {
    id: `id${no}`, acctId: "a1", no, date: "2026-03-02", payee: "Payee", amountCents: 100, memo: "", address: "",
    itemsText: "", status: "printed", printedAt: "2026-03-02T10:00:00.000Z", ...changes,
  };
}

const ACCOUNT: Account = Object.assign(newAccount("Acme"), { id: "a1", acct: "12345678", routing: "123456780" });
const SENT = { ppSent: "2026-03-01T09:00:00.000Z", ppSentAs: "printed" as const };

/** Printed, voided, voided after its issue went to the bank, sent already, another account's. */
function fixture(): CheckRecord[] {
  return [
    rec("1003", { date: "2026-03-04", payee: "Zoë Brontë", amountCents: 123456 }),
    rec("1001", { payee: "Acme Supply", amountCents: 1 }),
    rec("1002", { date: "2026-03-03", payee: 'Café "Le Coin", LLC', amountCents: 99999999999, status: "void" }),
    rec("1004", { date: "2026-02-27", payee: "Old Payee", amountCents: 5000, status: "void", ...SENT }),
    rec("1005", { date: "2026-02-28", payee: "Sent Already", amountCents: 7000, ...SENT }),
    rec("1006", { acctId: "a2", payee: "Other account" }),
  ];
}

const ready = (id: string): PpTemplate => readyTemplates().find((t) => t.id === id)!;
const UNSENT: PpRange = { kind: "unsent" };

function fileText(template: PpTemplate, range: PpRange = UNSENT, checks = fixture(), account = ACCOUNT): string {
  const result = positivePayFile(account, checks, template, range);
  if (!result.ok) throw new Error(result.message);
  return result.text;
}

function refusal(template: PpTemplate, range: PpRange = UNSENT, checks = fixture(), account = ACCOUNT): string {
  const result = positivePayFile(account, checks, template, range);
  return result.ok ? "(no refusal)" : result.message;
}

describe("the ready formats over the unsent checks", () => {
  it.each([
    [
      "csv",
      "Account,Check Number,Issue Date,Amount,Payee,Status\r\n" +
        "12345678,1001,03/02/2026,0.01,Acme Supply,I\r\n" +
        '12345678,1002,03/03/2026,999999999.99,"Cafe ""Le Coin"", LLC",I\r\n' +
        '12345678,1002,03/03/2026,999999999.99,"Cafe ""Le Coin"", LLC",V\r\n' +
        "12345678,1003,03/04/2026,1234.56,Zoe Bronte,I\r\n" +
        "12345678,1004,02/27/2026,50.00,Old Payee,V\r\n",
    ],
    [
      "fixed",
      // account, check number, amount in cents, date, code, then the payee in 40 characters
      ["000012345678", "0000001001", "000000000001", "03022026", "I", "Acme Supply".padEnd(40), "\r\n"].join("") +
        ["000012345678", "0000001002", "099999999999", "03032026", "I", 'Cafe "Le Coin", LLC'.padEnd(40), "\r\n"].join("") +
        ["000012345678", "0000001002", "099999999999", "03032026", "V", 'Cafe "Le Coin", LLC'.padEnd(40), "\r\n"].join("") +
        ["000012345678", "0000001003", "000000123456", "03042026", "I", "Zoe Bronte".padEnd(40), "\r\n"].join("") +
        ["000012345678", "0000001004", "000000005000", "02272026", "V", "Old Payee".padEnd(40), "\r\n"].join(""),
    ],
    [
      "payee",
      '"12345678","1001","0.01","03/02/2026","Acme Supply","I"\r\n' +
        '"12345678","1002","999999999.99","03/03/2026","Cafe ""Le Coin"", LLC","I"\r\n' +
        '"12345678","1002","999999999.99","03/03/2026","Cafe ""Le Coin"", LLC","V"\r\n' +
        '"12345678","1003","1234.56","03/04/2026","Zoe Bronte","I"\r\n' +
        '"12345678","1004","50.00","02/27/2026","Old Payee","V"\r\n',
    ],
  ])("%s gives exactly the expected bytes", (id, expected) => {
    expect(fileText(ready(id))).toBe(expected);
  });

  it("fixed-width columns line up on every line", () => {
    const lines = fileText(ready("fixed")).split("\r\n").slice(0, -1);
    expect(new Set(lines.map((l) => l.length))).toEqual(new Set([83]));
    const columns = lines.map((l) => [l.slice(0, 12), l.slice(12, 22), l.slice(22, 34), l.slice(34, 42), l.slice(42, 43), l.slice(43).trimEnd()]);
    expect(columns[1]).toEqual(["000012345678", "0000001002", "099999999999", "03032026", "I", 'Cafe "Le Coin", LLC']);
    expect(columns.map((c) => c[2])).toEqual(["000000000001", "099999999999", "099999999999", "000000123456", "000000005000"]);
  });

  it("the file is printable ASCII and named after the account", () => {
    for (const t of readyTemplates()) expect(fileText(t)).toMatch(/^[\x20-\x7e\r\n]+$/);
    expect(ppFileName("Acme Co., Inc.", ready("fixed"), "2026-03-07")).toBe("Acme_Co_Inc__positive-pay_2026-03-07.txt");
    expect(ppFileName("", ready("csv"), "2026-03-07")).toBe("_positive-pay_2026-03-07.csv");
  });
});

describe("fixed width with header and trailer records", () => {
  // 1001 issued for $0.01, 1003 issued for $1,234.56, 1004 voided for $50.00.
  const checks = () => fixture().filter((r) => r.no !== "1002");
  const NOW = new Date(2026, 2, 5, 14, 7, 9);
  const file = (t: PpTemplate) => {
    const result = positivePayFile(ACCOUNT, checks(), t, UNSENT, NOW);
    if (!result.ok) throw new Error(result.message);
    return result.text;
  };

  it.each([
    [
      "fixed-ht",
      ["H", "000012345678", "03052026", " ".repeat(59), "\r\n"].join("") +
        ["D", "000012345678", "0000001001", "000000000001", "03022026", "I", "Acme Supply".padEnd(36), "\r\n"].join("") +
        ["D", "000012345678", "0000001003", "000000123456", "03042026", "I", "Zoe Bronte".padEnd(36), "\r\n"].join("") +
        ["D", "000012345678", "0000001004", "000000005000", "02272026", "V", "Old Payee".padEnd(36), "\r\n"].join("") +
        // count of detail records, then their total in cents (the void's amount with them)
        ["T", "000012345678", "00000003", "000000128457", " ".repeat(47), "\r\n"].join(""),
    ],
    [
      "fixed-iv",
      ["10", "000000012345678", "202603051407", " ".repeat(51), "\r\n"].join("") +
        ["20", "000000012345678", "0000001001", "20260302", "000000000001", "I", "Acme Supply".padEnd(32), "\r\n"].join("") +
        ["20", "000000012345678", "0000001003", "20260304", "000000123456", "I", "Zoe Bronte".padEnd(32), "\r\n"].join("") +
        ["20", "000000012345678", "0000001004", "20260227", "000000005000", "V", "Old Payee".padEnd(32), "\r\n"].join("") +
        // issues, voids, all records, total in cents
        ["90", "000000012345678", "0000002", "0000001", "0000003", "00000000128457", " ".repeat(28), "\r\n"].join(""),
    ],
  ])("%s gives exactly the expected bytes, every record 80 wide", (id, expected) => {
    const text = file(ready(id));
    expect(text).toBe(expected);
    expect(new Set(text.split("\r\n").slice(0, -1).map((l) => l.length))).toEqual(new Set([80]));
  });

  it("each field takes its own alignment and fill; a filler is only its fill", () => {
    const t = ready("fixed");
    t.lineEnd = "LF";
    t.headerRecord = [
      { field: "constant", width: 4, value: "HD", format: "", align: "right", pad: " " },
      { field: "count", width: 5, value: "", format: "", align: "left", pad: " " },
      { field: "created", width: 10, value: "", format: "HHmmss", align: "right", pad: "0" },
      { field: "filler", width: 3, value: "ignored", format: "", align: "left", pad: "0" },
    ];
    t.trailerRecord = [{ field: "voids", width: 3, value: "", format: "", align: "right", pad: "0" }];
    const lines = file(t).split("\n");
    expect(lines[0]).toBe("  HD3    0000140709000");
    expect(lines[4]).toBe("001");
  });

  it.each<[string, (t: PpTemplate) => void, string]>([
    ["a field too narrow for its value", (t) => { t.trailerRecord.find((p) => p.field === "total")!.width = 5; },
      "The trailer record's total amount in cents needs 6 characters but its field is 5 wide."],
    ["an account number longer than its field", (t) => { t.headerRecord.find((p) => p.field === "acct")!.width = 6; },
      "The header record's bank account number needs 8 characters but its field is 6 wide."],
    ["a field without a width", (t) => { t.headerRecord[3]!.width = 0; }, "The filler field of the header record needs a width."],
  ])("refused: %s", (_, bend, message) => {
    const t = ready("fixed-ht");
    bend(t);
    const result = positivePayFile(ACCOUNT, checks(), t, UNSENT, NOW);
    expect(result.ok ? "(no refusal)" : result.message).toBe(message);
  });

  it("a delimited file has neither record, and a template without them is as before", () => {
    const csv = { ...ready("csv"), headerRecord: ready("fixed-ht").headerRecord };
    expect(file(csv).startsWith("Account,Check Number")).toBe(true);
    expect(file(ready("fixed")).split("\r\n")[0]!.slice(0, 12)).toBe("000012345678");
  });
});

describe("which checks go", () => {
  const numbersAndCodes = (template: PpTemplate, range: PpRange, checks = fixture()) => {
    const result = positivePayFile(ACCOUNT, checks, template, range);
    return result.ok ? result.entries.map((e) => `${e.check.no}${e.code === "void" ? "V" : "I"}`) : result.message;
  };

  it.each<[string, Partial<PpTemplate>, PpRange, string[]]>([
    ["unsent: a void not sent goes as issue and void; a void whose issue went, as its void", {}, UNSENT, ["1001I", "1002I", "1002V", "1003I", "1004V"]],
    ["a template may send a never-sent void alone", { voidAlone: true }, UNSENT, ["1001I", "1002V", "1003I", "1004V"]],
    ["a date range takes sent checks again, ends included", {}, { kind: "dates", from: "2026-02-27", to: "2026-03-02" }, ["1001I", "1004I", "1004V", "1005I"]],
    ["one day", {}, { kind: "dates", from: "2026-03-03", to: "2026-03-03" }, ["1002I", "1002V"]],
  ])("%s", (_, changes, range, expected) => {
    expect(numbersAndCodes({ ...ready("csv"), ...changes }, range)).toEqual(expected);
  });

  it("after marking, nothing is unsent until a sent check is voided or restored", () => {
    const checks = fixture();
    const first = positivePayFile(ACCOUNT, checks, ready("csv"), UNSENT);
    if (!first.ok) throw new Error(first.message);
    markSent(first.checks, new Date("2026-03-05T12:00:00.000Z"));
    expect(checks.find((r) => r.no === "1002")).toMatchObject({ ppSent: "2026-03-05T12:00:00.000Z", ppSentAs: "void" });
    expect(checks.find((r) => r.no === "1005")?.ppSent).toBe(SENT.ppSent);
    expect(numbersAndCodes(ready("csv"), UNSENT, checks)).toMatch(/nothing new to send/);

    // Taken back (the file was not kept): the same checks are unsent again, earlier marks intact.
    const before = structuredClone(fixture());
    const again = positivePayFile(ACCOUNT, before, ready("csv"), { kind: "dates", from: "2026-01-01", to: "2026-12-31" });
    if (!again.ok) throw new Error(again.message);
    markSent(again.checks, new Date("2026-03-06T00:00:00.000Z"))();
    expect(before).toEqual(fixture());

    checks.find((r) => r.no === "1001")!.status = "void";
    checks.find((r) => r.no === "1002")!.status = "printed";
    expect(numbersAndCodes(ready("csv"), UNSENT, checks)).toEqual(["1001V", "1002I"]);
  });
});

describe("formats", () => {
  const one = [rec("42", { payee: "Acme; Sons, Inc", amountCents: 1050, date: "2026-12-31" })];
  const columns = (...fields: PpTemplate["columns"][number]["field"][]) =>
    fields.map((field) => ({ field, width: 0, title: field, value: "" }));

  it.each<[string, Partial<PpTemplate>, string]>([
    ["semicolon: only the field holding it is quoted", { delimiter: ";", columns: columns("no", "payee") }, '42;"Acme; Sons, Inc"\r\n'],
    ["tab, LF line ends", { delimiter: "\t", lineEnd: "LF", columns: columns("no", "payee", "amount") }, "42\tAcme; Sons, Inc\t10.50\n"],
    ["pipe, every field quoted", { delimiter: "|", quoteAll: true, columns: columns("no", "code") }, '"42"|"I"\r\n'],
    ["date MMDDYYYY", { dateFormat: "MMDDYYYY", columns: columns("date") }, "12312026\r\n"],
    ["date MM/DD/YYYY", { dateFormat: "MM/DD/YYYY", columns: columns("date") }, "12/31/2026\r\n"],
    ["date YYYYMMDD", { dateFormat: "YYYYMMDD", columns: columns("date") }, "20261231\r\n"],
    ["date YYYY-MM-DD", { dateFormat: "YYYY-MM-DD", columns: columns("date") }, "2026-12-31\r\n"],
    ["cents without a width", { amountFormat: "cents", columns: columns("amount") }, "1050\r\n"],
    [
      "zero-padding widths in a delimited file; routing and a constant",
      {
        padNo: true, padAcct: true, amountFormat: "cents",
        columns: [
          { field: "constant", width: 0, title: "", value: "D" }, { field: "routing", width: 0, title: "", value: "" },
          { field: "acct", width: 10, title: "", value: "" }, { field: "no", width: 6, title: "", value: "" },
          { field: "amount", width: 8, title: "", value: "" },
        ],
      },
      "D,123456780,0012345678,000042,00001050\r\n",
    ],
    [
      "fixed width: numbers right-aligned, texts left-aligned, unpadded numbers with spaces",
      {
        kind: "fixed", issueCode: "ISS",
        columns: [
          { field: "no", width: 6, title: "", value: "" }, { field: "amount", width: 9, title: "", value: "" },
          { field: "code", width: 4, title: "", value: "" }, { field: "payee", width: 8, title: "", value: "" },
        ],
      },
      "    42    10.50ISS Acme; So\r\n",
    ],
    ["a header row of the column titles, quoted as the values are", { header: true, columns: [{ field: "no", width: 0, title: "No, Check", value: "" }] }, '"No, Check"\r\n42\r\n'],
    ["a payee cut to its column's longest length, without a trailing blank", { columns: [{ field: "payee", width: 5, title: "", value: "" }] }, "Acme;\r\n"],
  ])("%s", (_, changes, expected) => {
    expect(fileText({ ...ready("csv"), header: false, ...changes }, UNSENT, one)).toBe(expected);
  });

  it.each([
    ["Zoë Brontë", "Zoe Bronte"],
    ["Straße Œuvre Ørsted", "Strasse OEuvre Orsted"],
    ["Two\r\nlines\tand  blanks", "Two lines and blanks"],
    ["Smile 😀 Co", "Smile Co"],
    ["ﬁne Ⅻ", "fine XII"],
    ["  中文  ", ""],
  ])("asciiText(%j) is %j", (input, output) => expect(asciiText(input)).toBe(output));
});

describe("cells a spreadsheet would run as formulas", () => {
  const noHeader = { ...ready("csv"), header: false };
  const line = (payee: string, template: PpTemplate = noHeader, account = ACCOUNT) =>
    fileText(template, UNSENT, [rec("42", { payee, amountCents: 1050 })], account);

  // The payee loses what would start a formula, once the reduction to ASCII has made it.
  it.each([
    ["=", "=2+5", "2+5"],
    ["+", "+1 Plumbing", "1 Plumbing"],
    ["-", "-Acme", "Acme"],
    ["@", "@Home Depot", "Home Depot"],
    ["a tab", "\t=Acme", "Acme"],
    ["a carriage return", "\r=Acme", "Acme"],
    ["a no-break space", "\u00a0=Acme", "Acme"],
    ["spaces", "   =Acme", "Acme"],
    ["a full-width equals sign", "\uff1dHYPERLINK(1)", "HYPERLINK(1)"],
    ["a full-width plus sign", "\uff0b1", "1"],
    ["a full-width hyphen-minus", "\uff0dAcme", "Acme"],
    ["a small commercial at", "\ufe6bAcme", "Acme"],
    ["an accent alone", "\u0301=Acme", "Acme"],
    ["several", "= + - @ Acme", "Acme"],
    ["a DDE call", "=cmd|' /C calc'!A0", "cmd|' /C calc'!A0"],
    ["nothing of the kind", "Acme = Co - East", "Acme = Co - East"],
  ])("a payee starting with %s", (_, payee, kept) => {
    expect(line(payee)).toBe(`12345678,42,12/31/2026,10.50,${kept},I\r\n`.replace("12/31/2026", "03/02/2026"));
  });

  it("the ready formats' exact bytes for a payee made to start a formula", () => {
    const payee = '\u00a0\uff1dHYPERLINK("http://x.invalid")';
    expect(line(payee, ready("csv"))).toBe(
      "Account,Check Number,Issue Date,Amount,Payee,Status\r\n" + '12345678,42,03/02/2026,10.50,"HYPERLINK(""http://x.invalid"")",I\r\n',
    );
    expect(line(payee, ready("payee"))).toBe('"12345678","42","10.50","03/02/2026","HYPERLINK(""http://x.invalid"")","I"\r\n');
    expect(line(payee, ready("fixed"))).toBe(
      ["000012345678", "0000000042", "000000001050", "03022026", "I", 'HYPERLINK("http://x.invalid")'.padEnd(40), "\r\n"].join(""),
    );
  });

  it("the other typed cells of a delimited file keep their text behind a '", () => {
    const account = Object.assign(newAccount("Acme"), { id: "a1", acct: "\uff1d1+1", routing: "@2" });
    const template: PpTemplate = {
      ...ready("csv"), header: true, issueCode: "-I",
      columns: [
        { field: "acct", width: 0, title: "=Title", value: "" }, { field: "routing", width: 0, title: "\u00a0+T", value: "" },
        { field: "code", width: 0, title: "Code", value: "" }, { field: "constant", width: 0, title: "C", value: "\t=9" },
        { field: "amount", width: 0, title: "Amount", value: "" },
      ],
    };
    expect(line("Payee", template, account)).toBe("'=Title,'+T,Code,C,Amount\r\n'=1+1,'@2,'-I,'=9,10.50\r\n");
    // A fixed-width file goes to the bank's matcher, not to a spreadsheet: its bytes stay.
    const fixed: PpTemplate = { ...template, kind: "fixed", columns: template.columns.map((c) => ({ ...c, width: 5 })) };
    expect(line("Payee", fixed, account)).toBe(" =1+1   @2-I   =9   10.50\r\n");
  });
});

describe("refusals: a whole sentence, no file", () => {
  const narrow = (field: "amount" | "acct" | "no" | "constant", width: number): PpTemplate => {
    const t = ready("fixed");
    t.columns = t.columns.map((c) => (c.field === field ? { ...c, width } : c));
    if (field === "constant") t.columns.push({ field: "constant", width, title: "", value: "HDR" });
    return t;
  };

  it.each<[string, PpTemplate, PpRange, CheckRecord[], Account, string]>([
    ["an account without an account number", ready("csv"), UNSENT, fixture(), { ...ACCOUNT, acct: "" },
      'Add the account number of "Acme" on the Accounts tab before making a Positive Pay file.'],
    ["a routing column without a routing number", { ...ready("csv"), columns: [{ field: "routing", width: 0, title: "", value: "" }] }, UNSENT, fixture(),
      { ...ACCOUNT, name: "", routing: "" }, "This format needs the routing number. Add it to this account on the Accounts tab."],
    ["a format without columns", { ...ready("csv"), columns: [] }, UNSENT, fixture(), ACCOUNT,
      'The format "Generic CSV" has no columns yet. Add them under Edit format.'],
    ["a fixed-width column without a width", narrow("no", 0), UNSENT, fixture(), ACCOUNT,
      "The check number column needs a width in a fixed-width file."],
    ["an amount too wide, naming the check and the column", narrow("amount", 10), UNSENT, fixture(), ACCOUNT,
      "Check 1002 doesn't fit the format: its amount needs 11 characters but the column is 10 wide."],
    ["an account number too wide", narrow("acct", 7), UNSENT, fixture(), ACCOUNT,
      "Check 1001 doesn't fit the format: its account number needs 8 characters but the column is 7 wide."],
    ["a constant too wide", narrow("constant", 2), UNSENT, fixture(), ACCOUNT,
      "Check 1001 doesn't fit the format: its record type constant needs 3 characters but the column is 2 wide."],
    ["nothing unsent", ready("csv"), UNSENT, [rec("1", SENT)], ACCOUNT,
      "Every check of this account has been sent to the bank already; there is nothing new to send."],
    ["an account without checks", ready("csv"), UNSENT, [], ACCOUNT,
      "Every check of this account has been sent to the bank already; there is nothing new to send."],
    ["an empty date range", ready("csv"), { kind: "dates", from: "2025-01-01", to: "2025-01-31" }, fixture(), ACCOUNT,
      "No checks of this account are dated from 01/01/2025 to 01/31/2025."],
    ["a range that ends before it starts", ready("csv"), { kind: "dates", from: "2026-03-04", to: "2026-03-01" }, fixture(), ACCOUNT,
      "Choose a first and a last date, the first no later than the last."],
    ["a range without an end", ready("csv"), { kind: "dates", from: "2026-03-04", to: "" }, fixture(), ACCOUNT,
      "Choose a first and a last date, the first no later than the last."],
    ["a hand-edited number", ready("csv"), UNSENT, [rec("12A")], ACCOUNT,
      "Check 12A has a number that isn't all digits, so it can't go in the file."],
    ["a hand-edited date", ready("csv"), UNSENT, [rec("7", { date: "3/2/2026" })], ACCOUNT,
      "Check 7 has no valid date, so it can't go in the file."],
    ["a missing amount", ready("csv"), UNSENT, [rec("8", { amountCents: undefined as unknown as number })], ACCOUNT,
      "Check 8 has no valid amount, so it can't go in the file."],
    ["half a cent", ready("csv"), UNSENT, [rec("9", { amountCents: 100.5 })], ACCOUNT,
      "Check 9 has no valid amount, so it can't go in the file."],
  ])("%s", (_, template, range, checks, account, message) => {
    expect(refusal(template, range, checks, account)).toBe(message);
  });

  it("an amount stored as text by a hand edit still goes, as its number", () => {
    expect(fileText({ ...ready("csv"), header: false }, UNSENT, [rec("5", { amountCents: "1500" as unknown as number })]))
      .toBe("12345678,5,03/02/2026,15.00,Payee,I\r\n");
  });
});
