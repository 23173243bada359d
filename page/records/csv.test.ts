import { describe, expect, it } from "vitest";
import type { CheckRecord } from "../state/types";
import { csvFileName, registerCsv } from "./csv";

function rec(no: string, changes: Partial<CheckRecord> = {}): CheckRecord {
  return {
    id: `id${no}`, acctId: "a1", no, date: "2026-03-07", payee: "Payee", amountCents: 100, memo: "",
    address: "", itemsText: "", status: "printed", printedAt: "2026-03-07T10:00:00.000Z", ...changes,
  };
}

describe("registerCsv", () => {
  it("writes the exact bytes: bare header, six quoted fields, CR LF between lines, ascending numbers", () => {
    const text = registerCsv([
      rec("1010", { payee: 'Robert "Bob" Smith', amountCents: 123456, date: "2026-01-05" }),
      rec("1002", { memo: "Rent, March", amountCents: 5, status: "void" }),
      rec("1001", { amountCents: 99999999999, memo: undefined as unknown as string }),
    ]);
    expect(text).toBe(
      "Check No,Date,Payee,Amount,Memo,Status\r\n" +
        '"1001","03/07/2026","Payee","999999999.99","","printed"\r\n' +
        '"1002","03/07/2026","Payee","0.05","Rent, March","void"\r\n' +
        '"1010","01/05/2026","Robert ""Bob"" Smith","1234.56","","printed"',
    );
  });

  it("keeps records with equal numbers in register order, and numbers in numeric order", () => {
    const lines = registerCsv([rec("42", { payee: "first" }), rec("9"), rec("0042", { payee: "second" })]).split("\r\n");
    expect(lines.slice(1).map((l) => l.split(",").filter((_, i) => i === 0 || i === 2).join(","))).toEqual([
      '"9","Payee"', '"42","first"', '"0042","second"',
    ]);
  });

  it("adds a last column of reprint days only when some check was reprinted, ignoring damaged entries", () => {
    const local = new Date(2026, 2, 9, 15, 30).toISOString();
    const text = registerCsv([
      rec("1001"),
      rec("1002", { reprints: [local, "not a time", 7 as unknown as string, new Date(2026, 2, 10, 9).toISOString()] }),
    ]);
    expect(text).toBe(
      "Check No,Date,Payee,Amount,Memo,Status,Reprinted\r\n" +
        '"1001","03/07/2026","Payee","1.00","","printed",""\r\n' +
        '"1002","03/07/2026","Payee","1.00","","printed","2026-03-09 2026-03-10"',
    );
  });

  // Opened in a spreadsheet, a cell that starts like a formula would run; it is kept as text.
  it.each([
    ["=", '=HYPERLINK("http://x.invalid","Click")', `"'=HYPERLINK(""http://x.invalid"",""Click"")"`],
    ["+", "+1+1", `"'+1+1"`],
    ["-", "-2+3", `"'-2+3"`],
    ["@", "@SUM(A1)", `"'@SUM(A1)"`],
    ["a tab", "\t=1+1", `"'\t=1+1"`],
    ["a carriage return", "\r=1+1", `"'\r=1+1"`],
    ["DDE", "=cmd|' /C calc'!A0", `"'=cmd|' /C calc'!A0"`],
    ["nothing of the kind", "Acme = Co", '"Acme = Co"'],
    ["a space first", " =1", '" =1"'],
  ])("neutralises a payee and a memo starting with %s", (_, text, cell) => {
    const line = registerCsv([rec("1001", { payee: text, memo: text })]).split("\r\n")[1];
    expect(line).toBe(`"1001","03/07/2026",${cell},"1.00",${cell},"printed"`);
  });

  it("neutralises the other cells a damaged file could fill, not the amount it writes itself", () => {
    const line = registerCsv([
      rec("-1", { date: "x-=1+1-y", status: "@x" as CheckRecord["status"], amountCents: -150 }),
    ]).split("\r\n")[1];
    expect(line).toBe(`"'-1","'=1+1/y/x","Payee","-1.50","","'@x"`);
  });

  it("writes only the header for an empty register", () => {
    expect(registerCsv([])).toBe("Check No,Date,Payee,Amount,Memo,Status");
  });
});

describe("csvFileName", () => {
  it.each([
    ["Acme Co., Inc.", "Acme_Co_Inc__register_2026-03-07.csv"],
    ["", "_register_2026-03-07.csv"],
    ["Café Müller", "Caf_M_ller_register_2026-03-07.csv"],
    ["my-shop_2", "my-shop_2_register_2026-03-07.csv"],
    ["../../etc/passwd", "_etc_passwd_register_2026-03-07.csv"],
  ])("%j gives %s", (name, file) => expect(csvFileName(name, "2026-03-07")).toBe(file));
});
