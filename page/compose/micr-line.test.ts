import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account } from "../state/types";
import { micrLine } from "./micr-line";

function account(changes: Record<string, unknown> = {}): Account {
  return Object.assign(newAccount("Test"), changes) as Account;
}

describe("micrLine", () => {
  // [case, account changes, check number, letter mapping, check-number block, main block]
  it.each<[string, Record<string, unknown>, string, object | undefined, string | null, string]>([
    ["business defaults, empty bank details", { layout: "top" }, "1001", undefined, "C001001C", "A000000000A 0000000000C"],
    ["personal defaults", { layout: "wallet" }, "1001", undefined, null, "A000000000A 0000000000C 1001"],
    ["business pads to six", { layout: "three", routing: "011000015", acct: "123456789" }, "42", {}, "C000042C", "A011000015A 123456789C"],
    ["personal pads to four", { layout: "wallet0" }, "42", {}, null, "A000000000A 0000000000C 0042"],
    ["business never shortens", { layout: "top" }, "1234567", {}, "C1234567C", "A000000000A 0000000000C"],
    ["personal never shortens", { layout: "wallet" }, "1234567", {}, null, "A000000000A 0000000000C 1234567"],
    ["a mapping with only t", { layout: "top" }, "7", { t: "X" }, "C000007C", "X000000000X 0000000000C"],
    ["an empty mapping entry keeps the default", { layout: "wallet" }, "7", { t: "", o: "c" }, null, "A000000000A 0000000000c 0007"],
    ["the account's style beats the format's", { layout: "top", micrStyle: "personal" }, "5", undefined, null, "A000000000A 0000000000C 0005"],
  ])("%s", (_name, changes, no, map, checkBlock, mainBlock) => {
    const line = micrLine(account(changes), no, map as never);
    expect(line.checkBlock).toBe(checkBlock);
    expect(line.mainBlock).toBe(mainBlock);
  });
});
