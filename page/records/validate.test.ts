import { describe, expect, it } from "vitest";
import type { CheckDraft } from "../state/types";
import { validate } from "./validate";

const GOOD: CheckDraft = {
  no: "1001", date: "2026-03-07", payee: "Acme Co.", amountCents: 125000, memo: "", address: "", itemsText: "",
};
const BLANK = { stock: "blank" as const, routing: "123456780", acct: "12345678" };
const PREPRINTED = { stock: "preprinted" as const, routing: "", acct: "" };

const NUMBER = "Enter a check number.";
const AMOUNT = "Enter an amount greater than zero, like 1250.00.";
const TOO_LARGE = "That amount is too large for one check.";
const ROUTING = "Blank stock needs a valid 9-digit routing number. Add it under Accounts.";
const ACCOUNT = "Blank stock needs the bank account number. Add it under Accounts.";

describe("validate", () => {
  it.each<[string, Partial<CheckDraft>, typeof BLANK | typeof PREPRINTED, string]>([
    ["empty number", { no: "" }, BLANK, NUMBER],
    ["number 0", { no: "0" }, BLANK, NUMBER],
    ["number 000", { no: "000" }, BLANK, NUMBER],
    ["number with a sign", { no: "-5" }, BLANK, NUMBER],
    ["number with a point", { no: "10.5" }, BLANK, NUMBER],
    ["non-ASCII digits", { no: "١٢٣" }, BLANK, NUMBER],
    ["leading zeros are a number", { no: "0042" }, BLANK, ""],
    ["no date", { date: "" }, BLANK, "Pick a date."],
    ["no payee", { payee: "" }, BLANK, "Enter who the check is payable to."],
    ["amount 0.00", { amountCents: 0 }, BLANK, AMOUNT],
    ["no amount", { amountCents: NaN }, BLANK, AMOUNT],
    ["one cent", { amountCents: 1 }, BLANK, ""],
    ["$999,999,999.99", { amountCents: 99999999999 }, BLANK, ""],
    ["one billion dollars", { amountCents: 1e11 }, BLANK, TOO_LARGE],
    // the first failing rule wins
    ["no number and no payee", { no: "", payee: "" }, BLANK, NUMBER],
  ])("%s", (_name, change, account, message) => {
    expect(validate(account, { ...GOOD, ...change })).toBe(message);
  });

  it.each<[string, typeof BLANK, string, string]>([
    ["missing routing", { ...BLANK, routing: "" }, ROUTING, ""],
    ["routing failing the checksum", { ...BLANK, routing: "123456789" }, ROUTING, ""],
    ["routing of eight digits", { ...BLANK, routing: "12345678" }, ROUTING, ""],
    ["account number of three digits", { ...BLANK, acct: "123" }, ACCOUNT, ""],
    ["account number of eighteen digits", { ...BLANK, acct: "1".repeat(18) }, ACCOUNT, ""],
    ["missing account number", { ...BLANK, acct: "" }, ACCOUNT, ""],
    ["four-digit account number", { ...BLANK, acct: "1234" }, "", ""],
    ["seventeen-digit account number", { ...BLANK, acct: "1".repeat(17) }, "", ""],
  ])("bank details on blank stock: %s; the same draft on pre-printed stock", (_name, account, onBlank, onPreprinted) => {
    expect(validate(account, GOOD)).toBe(onBlank);
    expect(validate({ ...account, stock: "preprinted" }, GOOD)).toBe(onPreprinted);
  });

  it("never asks pre-printed stock for bank details", () => {
    expect(validate(PREPRINTED, GOOD)).toBe("");
  });
});
