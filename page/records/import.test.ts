import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { CheckRecord, RunCheck, StateDoc } from "../state/types";
import { detectHeaderRow, emptyMapping, guessMapping, type ImportMapping, rememberedMapping, rememberMapping } from "./import-map";
import { decodeText, parseDelimited, readPaymentsFile, readXlsx } from "./import-read";
import { addImported, cleanPayee, parseAmount, parseDate, planImport } from "./import-rows";

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../tests/fixtures/import/${name}`, import.meta.url)));
const bytes = (...parts: Array<string | number[]>) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...new TextEncoder().encode(p)] : p)));

describe("reading the text of a file", () => {
  it.each<[string, Uint8Array, string, string]>([
    ["UTF-8 with its mark", bytes([0xef, 0xbb, 0xbf], "Zoë,1"), "Zoë,1", "UTF-8 with BOM"],
    ["UTF-8 without a mark", bytes("Zoë,1"), "Zoë,1", "UTF-8"],
    ["plain ASCII, which is UTF-8", bytes("Acme,1"), "Acme,1", "UTF-8"],
    // é and the euro sign as Windows writes them: not UTF-8, so read as Windows-1252.
    ["Windows-1252", bytes("Caf", [0xe9], " ", [0x80], "5"), "Café €5", "Windows-1252"],
    ["UTF-16 with its mark", new Uint8Array([0xff, 0xfe, 0x41, 0, 0x09, 0, 0x31, 0]), "A\t1", "UTF-16"],
  ])("%s", (_, input, text, encoding) => {
    expect(decodeText(input)).toEqual({ text, encoding });
  });

  it.each<[string, string, string[][], string, string]>([
    ["commas, RFC 4180 quoting", 'Payee,Amount\r\n"Smith, Jones & Co","1,234.50"\r\n"Say ""hi""",5\r\n', [["Payee", "Amount"], ["Smith, Jones & Co", "1,234.50"], ['Say "hi"', "5"]], ",", '"'],
    ["a line break inside quotes", 'Payee,Memo\n"Acme","two\nlines"\n', [["Payee", "Memo"], ["Acme", "two\nlines"]], ",", '"'],
    ["semicolons, as European spreadsheets write", "Payee;Amount\nAcme;12,50\nBeta;3\n", [["Payee", "Amount"], ["Acme", "12,50"], ["Beta", "3"]], ";", '"'],
    ["tabs", "Payee\tAmount\nAcme, Inc.\t12.50\n", [["Payee", "Amount"], ["Acme, Inc.", "12.50"]], "\t", '"'],
    ["pipes", "Payee|Amount\nAcme|12.50\n", [["Payee", "Amount"], ["Acme", "12.50"]], "|", '"'],
    ["single quotes", "Payee,Amount\n'Smith, Jones',5\n'Beta',6", [["Payee", "Amount"], ["Smith, Jones", "5"], ["Beta", "6"]], ",", "'"],
    ["an apostrophe is no quote", 'Payee,Amount\nO\'Brien,5\n"Lee, Ann",6\n', [["Payee", "Amount"], ["O'Brien", "5"], ["Lee, Ann", "6"]], ",", '"'],
    ["one column", "Payee\nAcme\n", [["Payee"], ["Acme"]], ",", '"'],
  ])("%s", (_, text, rows, delimiter, quote) => {
    expect(parseDelimited(text)).toEqual({ rows, delimiter, quote });
  });

  it.each<[string, Uint8Array, string]>([
    ["a CSV file", bytes([0xef, 0xbb, 0xbf], "Payee,Amount\nA,1\n"), "Comma-separated text, double quotes, UTF-8 with BOM"],
    ["a TSV file from Windows", bytes("Payee\tAmount\nCaf", [0xe9], "\t1\n"), "Tab-separated text, double quotes, Windows-1252"],
  ])("%s is described as read", async (_, input, description) => {
    const read = await readPaymentsFile(input);
    expect(read.ok && read.table.description).toBe(description);
  });

  it.each<[string, Uint8Array, string]>([
    ["an old .xls workbook", new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0]),
      "That is a workbook in the older Excel format (.xls). Save it as .xlsx or as CSV in the spreadsheet program, then import that file."],
    ["a zip that is no workbook", bytes([0x50, 0x4b, 0x03, 0x04], "garbage"),
      "That file isn't an .xlsx workbook Pennaloft can read. Save it again as .xlsx or as CSV, then import it."],
    ["a binary file", bytes([0x89], "PNG", [0, 0, 0]), "That file isn't text or an .xlsx workbook. Import a CSV, TSV or .xlsx file."],
    ["an empty file", bytes("\r\n\r\n"), "That file is empty."],
    ["too many rows", bytes("Payee,Amount\n" + "A,1\n".repeat(5001)), "That file has more than 5,000 rows. Import the payments in smaller files."],
  ])("refused: %s", async (_, input, message) => {
    expect(await readPaymentsFile(input)).toEqual({ ok: false, message });
  });
});

describe("the .xlsx reader", () => {
  it("reads the first sheet: shared strings, numbers, date cells, cached formula results, an empty row", async () => {
    const { rows, sheet } = await readXlsx(fixture("bills.xlsx"));
    expect(sheet).toBe("Bills");
    expect(rows).toEqual([
      ["Vendor", "Amount", "Bill date", "Memo", "Invoice"],
      ["Acme Supply", "1250.5", "2026-03-05", "Paper", "INV-1001"],
      // The formula's cached result; an unformatted date is the serial number the sheet holds.
      ["Zoë Brontë", "2501", "46086", "TRUE", ""],
      ["", "", "", "", ""],
      ["Acme Supply", "$1,234.56", "03/07/2026", "", ""],
      ["Noise Inc", "0.30000000000000004", "2026-03-09", "", ""],
      ["Gamma LLC", "75", "2026-03-10", "", ""],
    ]);
  });

  it("a workbook goes through to the checks, the float noise refused rather than rounded", async () => {
    const read = await readPaymentsFile(fixture("bills.xlsx"));
    if (!read.ok) throw new Error(read.message);
    expect(read.table.description).toBe('Excel workbook, sheet "Bills"');
    const a = account();
    const rows = read.table.rows;
    const plan = planImport(doc(), a, rows, detectHeaderRow(rows), guessMapping(rows[0]!), "2026-03-01");
    expect(plan.checks.map((c) => [c.row, c.check.payee, c.check.amountCents, c.check.date, c.check.itemsText])).toEqual([
      [2, "Acme Supply", 125050, "2026-03-05", "INV-1001"],
      [3, "Zoë Brontë", 250100, "2026-03-05", ""],
      [5, "Acme Supply", 123456, "2026-03-07", ""],
      [7, "Gamma LLC", 7500, "2026-03-10", ""],
    ]);
    expect(plan.refused).toEqual([
      { row: 6, text: 'The amount "0.30000000000000004" has more than two decimal places, so it would have to be rounded. Correct it in the file.' },
    ]);
  });

  it("reads a sheet larger than fflate inflates at once, in this thread", async () => {
    const { rows } = await readXlsx(fixture("large.xlsx"));
    expect(rows.length).toBe(4001);
    expect(rows[4000]).toEqual(["Vendor 4000", "50", "2026-03-25", "Invoice 4000", "4000 Main Street", "Springfield, IL 62701"]);
  });
});

describe("the header row and the columns", () => {
  it.each<[string[], Partial<ImportMapping>]>([
    [["Vendor", "Amount", "Bill date", "Memo", "Invoice"], { payee: 0, amount: 1, date: 2, memo: 3, items: 4 }],
    [["Payee", "Total", "Date", "Address", "Address 2", "City, State ZIP", "Check #"], { payee: 0, amount: 1, date: 2, addr1: 3, addr2: 4, addr3: 5, no: 6 }],
    [["Vendor Name", "Invoice Date", "Invoice No.", "Amount Due", "Description"], { payee: 0, date: 1, items: 2, amount: 3, memo: 4 }],
    [["Num", "Name", "Open Balance", "Due Date", "Memo/Description"], { payee: 1, amount: 2, date: 3, memo: 4 }],
    [["CHECK AMOUNT", "PAY_TO", "check_no"], { amount: 0, payee: 1, no: 2 }],
    [["Color", "Size"], {}],
  ])("%j", (headers, expected) => {
    expect(guessMapping(headers)).toEqual({ ...emptyMapping(), ...expected });
  });

  it.each<[string, string[][], number]>([
    ["the first row", [["Vendor", "Amount"], ["Acme", "5"]], 0],
    ["after a title and a blank line", [["Bills to pay, March"], [], ["Payee", "Amount", "Date"], ["Acme", "5", "3/1/2026"]], 2],
    ["none: the payments start at once", [["Acme", "5.00", "3/1/2026"], ["Beta", "6.00", "3/2/2026"]], -1],
  ])("header row %s", (_, rows, at) => {
    expect(detectHeaderRow(rows)).toBe(at);
  });

  it("a changed mapping is remembered per account for the same headers, and only for them", () => {
    const a = account();
    const other = account();
    const headers = ["Vendor", "Amount", "Notes", "Bill date"];
    const changed = { ...guessMapping(headers), memo: -1, items: 2 };
    rememberMapping(a, headers, changed);
    expect(rememberedMapping(a, ["vendor ", "AMOUNT", "Notes", "Bill Date"])).toEqual(changed);
    expect(rememberedMapping(a, ["Vendor", "Amount", "Notes"])).toBeNull();
    expect(rememberedMapping(other, headers)).toBeNull();
    // A hand-edited entry pointing past the row's columns loses that column only.
    (a as unknown as { importMappings: unknown }).importMappings = [{ headers: JSON.stringify(["vendor", "amount"]), columns: { payee: 0, amount: 7 } }, "junk"];
    expect(rememberedMapping(a, ["Vendor", "Amount"])).toEqual({ ...emptyMapping(), payee: 0 });
  });
});

describe("amounts, dates and payees", () => {
  it.each<[string, number]>([
    ["1250", 125000], ["1250.5", 125050], ["1,250.50", 125050], ["$1,250.50", 125050], ["$ 12", 1200], [" .99 ", 99],
    ["1,234,567.00", 123456700], ["0.01", 1],
  ])("amount %j is %d cents", (text, cents) => {
    expect(parseAmount(text)).toEqual({ ok: true, value: cents });
  });

  it.each<[string, string]>([
    ["", "There is no amount."],
    ["-45.00", 'The amount "-45.00" is negative. A check can only be for more than zero.'],
    ["$-45", 'The amount "$-45" is negative. A check can only be for more than zero.'],
    ["-$45", 'The amount "-$45" is negative. A check can only be for more than zero.'],
    ["(45.00)", 'The amount "(45.00)" is negative. A check can only be for more than zero.'],
    ["45.00-", 'The amount "45.00-" is negative. A check can only be for more than zero.'],
    ["0", 'The amount "0" is zero. A check can only be for more than zero.'],
    ["$0.00", 'The amount "$0.00" is zero. A check can only be for more than zero.'],
    ["12.345", 'The amount "12.345" has more than two decimal places, so it would have to be rounded. Correct it in the file.'],
    ["12,50", '"12,50" isn\'t an amount in dollars and cents, like 1,234.56.'],
    ["1,25.00", '"1,25.00" isn\'t an amount in dollars and cents, like 1,234.56.'],
    ["USD 12", '"USD 12" isn\'t an amount in dollars and cents, like 1,234.56.'],
    ["1e3", '"1e3" isn\'t an amount in dollars and cents, like 1,234.56.'],
    ["1000000000.00", 'The amount "1000000000.00" is too large for one check.'],
  ])("amount %j refused", (text, reason) => {
    expect(parseAmount(text)).toEqual({ ok: false, reason });
  });

  it.each<[string, string]>([
    ["2026-03-05", "2026-03-05"], ["2026-03-05 00:00:00", "2026-03-05"], ["2026-03-05T14:30", "2026-03-05"], ["2026/3/5", "2026-03-05"],
    ["3/5/2026", "2026-03-05"], ["03/05/2026", "2026-03-05"], ["3/5/26", "2026-03-05"], ["03-05-2026", "2026-03-05"],
    ["3/5/2026 2:15 PM", "2026-03-05"], ["20260305", "2026-03-05"], ["5-Mar-2026", "2026-03-05"], ["05-Mar-26", "2026-03-05"],
    ["Mar 5, 2026", "2026-03-05"], ["March 5 2026", "2026-03-05"], ["Sept 30, 2026", "2026-09-30"],
    // Excel's serial day numbers, with the time of day dropped.
    ["46086", "2026-03-05"], ["46086.75", "2026-03-05"], ["36526", "2000-01-01"], ["2/29/2028", "2028-02-29"],
  ])("date %j is %s", (text, iso) => {
    expect(parseDate(text)).toEqual({ ok: true, value: iso });
  });

  it.each<[string, string]>([
    ["", "There is no date."],
    ["2/30/2026", '"2/30/2026" is no day of the calendar.'],
    ["13/01/2026", '"13/01/2026" is no day of the calendar.'],
    ["2/29/2026", '"2/29/2026" is no day of the calendar.'],
    ["1/1/1889", 'The date "1/1/1889" is not between 1990 and 2099.'],
    ["12345", 'The date "12345" is not between 1990 and 2099.'],
    ["next Friday", '"next Friday" isn\'t a date Pennaloft can read. Write it like 03/15/2026 or 2026-03-15.'],
    ["5-Marchx-2026", '"5-Marchx-2026" isn\'t a date Pennaloft can read. Write it like 03/15/2026 or 2026-03-15.'],
  ])("date %j refused", (text, reason) => {
    expect(parseDate(text)).toEqual({ ok: false, reason });
  });

  it.each([
    ["  Acme   Supply ", "Acme Supply"],
    ["Acme\r\nSupply\tInc", "Acme Supply Inc"],
    ["Zoë\u2028Brontë", "Zoë Brontë"],
  ])("payee %j is %j", (text, clean) => {
    expect(cleanPayee(text)).toBe(clean);
  });
});

function account() {
  return Object.assign(newAccount("Shop"), { id: "a1", nextNo: 1001 });
}

function doc(checks: CheckRecord[] = [], run: RunCheck[] = []): StateDoc {
  return { accounts: [account()], activeId: "a1", checks, payees: [], micrFont: null, fonts: [], run };
}

function registered(no: string, payee: string, amountCents: number, date: string): CheckRecord {
  return { id: `r${no}`, acctId: "a1", no, date, payee, amountCents, memo: "", address: "", itemsText: "", status: "printed", printedAt: "" };
}

describe("rows into the run", () => {
  const HEAD = ["Check No", "Vendor", "Amount", "Date", "Memo", "Address", "City State ZIP"];
  const mapping = guessMapping(HEAD);

  it("every refused row is listed with its row number and reason, duplicates flagged, numbers given in order", () => {
    const d = doc([registered("1001", "Acme Supply", 5000, "2026-03-02")], []);
    const a = d.accounts[0]!;
    a.nextNo = 1002;
    const rows = [
      HEAD,
      ["", "Acme Supply", "50.00", "3/2/2026", "again?", "", ""],
      ["", "  Beta   Co ", "$1,200", "2026-03-03", "Rent", "1 Main St", "Springfield, IL"],
      ["", "", "5", "3/3/2026", "", "", ""],
      ["", "Gamma", "-5", "3/3/2026", "", "", ""],
      ["", "", "", "", "", "", ""],
      ["1001", "Delta", "5", "3/3/2026", "", "", ""],
      ["1004", "Echo", "5", "3/3/2026", "", "", ""],
      ["1004", "Foxtrot", "6", "3/3/2026", "", "", ""],
      ["", "Beta Co", "1200.00", "03/03/2026", "", "", ""],
      ["x7", "Golf", "5", "3/3/2026", "", "", ""],
      ["", "Hotel", "5", "31/3/2026", "", "", ""],
    ];
    const plan = planImport(d, a, rows, 0, mapping, "2026-03-01");
    expect(plan.refused).toEqual([
      { row: 4, text: "There is no payee." },
      { row: 5, text: 'The amount "-5" is negative. A check can only be for more than zero.' },
      { row: 7, text: "Check number 1001 is already in the register." },
      { row: 9, text: "Check number 1004 is already used by row 8 of this file." },
      { row: 11, text: 'The check number "x7" isn\'t a whole number greater than zero.' },
      { row: 12, text: '"31/3/2026" is no day of the calendar.' },
    ]);
    expect(plan.duplicates).toEqual([
      { row: 2, text: "It looks like check 1001 in the register: Acme Supply for $50.00 on 03/02/2026." },
      { row: 10, text: "It repeats row 3: Beta Co for $1,200.00 on 03/03/2026." },
    ]);
    // The file's 1004 is kept; the others take the free numbers around it.
    expect(plan.checks.map((c) => [c.row, c.check.no, c.check.payee])).toEqual([
      [2, "1002", "Acme Supply"], [3, "1003", "Beta Co"], [8, "1004", "Echo"], [10, "1005", "Beta Co"],
    ]);
    expect(plan.checks[1]!.check).toMatchObject({ memo: "Rent", address: "1 Main St\nSpringfield, IL", amountCents: 120000, date: "2026-03-03" });
  });

  it("a file without a date column dates its checks today; numbers follow the run; a run check is a duplicate and its number taken", () => {
    const run: RunCheck[] = [{ id: "q", acctId: "a1", no: "1001", date: "2026-03-01", payee: "Acme", amountCents: 500, memo: "", address: "", itemsText: "", savePayee: true }];
    const d = doc([], run);
    const a = d.accounts[0]!;
    const rows = [["Payee", "Amount", "Check"], ["acme", "5", ""], ["Beta", "6", "1001"]];
    const plan = planImport(d, a, rows, 0, guessMapping(rows[0]!), "2026-03-01");
    expect(plan.checks.map((c) => [c.check.no, c.check.date])).toEqual([["1002", "2026-03-01"]]);
    expect(plan.duplicates).toEqual([{ row: 2, text: "It looks like check 1001 in the run: acme for $5.00 on 03/01/2026." }]);
    expect(plan.refused).toEqual([{ row: 3, text: "Check number 1001 is already in the run." }]);
  });

  it("a check that could not print whole is refused with the page's reason, and the numbers close up", () => {
    const d = doc();
    const rows = [["Payee", "Amount"], ["Acme", "5"], ["A payee far too long", "6"], ["Beta", "7"]];
    const unfit = (c: { payee: string }) => (c.payee.length > 10 ? "The payee's name is too long for the pay-to line." : "");
    const plan = planImport(d, d.accounts[0]!, rows, 0, guessMapping(rows[0]!), "2026-03-01", unfit);
    expect(plan.refused).toEqual([{ row: 3, text: "The payee's name is too long for the pay-to line." }]);
    expect(plan.checks.map((c) => [c.row, c.check.no])).toEqual([[2, "1001"], [4, "1002"]]);
  });

  it("adding puts the checks in the run in the file's order and saves their payees", () => {
    const d = doc();
    const a = d.accounts[0]!;
    const rows = [["Payee", "Amount", "Address"], ["Beta", "6", "9 Elm St"], ["Acme", "5", ""]];
    const plan = planImport(d, a, rows, 0, guessMapping(rows[0]!), "2026-03-01");
    const added = addImported(d, a, plan, true);
    expect(d.run!.map((r) => [r.no, r.payee, r.amountCents, r.savePayee])).toEqual([["1001", "Beta", 600, true], ["1002", "Acme", 500, true]]);
    expect(added).toHaveLength(2);
    expect(d.payees).toEqual([{ name: "Acme", address: "" }, { name: "Beta", address: "9 Elm St" }]);
  });
});
