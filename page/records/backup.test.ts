import { describe, expect, it } from "vitest";
import { backupFileName, backupText, decodeBackup, importedDocument } from "./backup-file";
import { ACCOUNT_KINDS, asKind, CHECK_KINDS, MAX_NESTING, TEXT_LINE_KINDS, type Kind } from "../state/clean";
import type { StateDoc } from "../state/types";

const HERE = { showTutorial: false, terms: { v: 1, at: "2026-01-01T00:00:00.000Z" } };

describe("backup file", () => {
  it("is named for the day and indented one space per level", () => {
    expect(backupFileName("2026-03-07")).toBe("pennaloft-backup_2026-03-07.json");
    const doc = { accounts: [{ id: "a", labels: { memo: "Ünïcode" } }], checks: [], payees: {} } as unknown as StateDoc;
    expect(backupText(doc)).toBe(
      '{\n "accounts": [\n  {\n   "id": "a",\n   "labels": {\n    "memo": "Ünïcode"\n   }\n  }\n ],\n "checks": [],\n "payees": {}\n}',
    );
  });

  it.each([
    ["UTF-8", [0x7b, 0x22, 0xc3, 0xa9, 0x22, 0x7d]],
    ["UTF-8 with a byte order mark", [0xef, 0xbb, 0xbf, 0x7b, 0x22, 0xc3, 0xa9, 0x22, 0x7d]],
    ["UTF-16 little-endian", [0xff, 0xfe, 0x7b, 0, 0x22, 0, 0xe9, 0, 0x22, 0, 0x7d, 0]],
    ["UTF-16 big-endian", [0xfe, 0xff, 0, 0x7b, 0, 0x22, 0, 0xe9, 0, 0x22, 0, 0x7d]],
  ])("reads %s", (_name, bytes) => {
    expect(decodeBackup(new Uint8Array(bytes))).toBe('{"é"}');
  });
});

describe("importing", () => {
  it.each([
    ["a JSON list", "[1]"],
    ["an empty object", "{}"],
    ["an empty account list", '{"accounts":[]}'],
    ["text that is not JSON", "Dear diary"],
    ["accounts that are not records", '{"accounts":[null,3]}'],
  ])("refuses %s", (_name, text) => {
    expect(importedDocument(text, HERE)).toBeNull();
  });

  it("keeps this computer's preferences, migrates older accounts and finds an active account", () => {
    const text = JSON.stringify({
      accounts: [{ id: "a1", name: "Old", layout: "middle", sections: [0, 3.6, 7.2], fields: { date: { x: 6, y: 1 } } }],
      activeId: "gone",
      prefs: { showTutorial: true, terms: null },
      micrMap: { t: "T", o: "O" },
      later: 1,
    });
    const doc = importedDocument(text, HERE)!;
    expect(doc.prefs).toEqual(HERE);
    expect(doc.activeId).toBe("a1");
    expect(doc.accounts[0]).toMatchObject({ tops: { middle: [0, 3.6, 7.2] }, fieldsBy: { biz: { date: { x: 6, y: 1 } } } });
    expect(doc).toMatchObject({ micrMap: { t: "T", o: "O" }, later: 1 });
    expect(importedDocument(text, undefined)!.prefs).toBeUndefined();
  });
});

/** Every value the page reads is of the kind it reads; the document can be written out again. */
function expectDisplayable(doc: StateDoc): void {
  const ofKind = (record: object, kinds: Readonly<Record<string, Kind>>) => {
    for (const [key, kind] of Object.entries(kinds)) {
      const value = (record as Record<string, unknown>)[key];
      if (value !== undefined) expect(asKind(kind, value), `${key}: ${JSON.stringify(value)}`).toBe(value);
    }
  };
  for (const a of doc.accounts) {
    ofKind(a, ACCOUNT_KINDS);
    for (const line of a.texts) ofKind(line, TEXT_LINE_KINDS);
    for (const label of Object.values(a.labels)) expect(typeof label).toBe("string");
    for (const n of [...Object.values(a.custom), ...Object.values(a.logoPos)]) expect(Number.isFinite(n)).toBe(true);
  }
  for (const check of doc.checks) ofKind(check, CHECK_KINDS);
  for (const font of doc.fonts) expect(font.data).toMatch(/^data:(font|application)\//);
  expect(asKind("id", doc.activeId)).toBe(doc.activeId);
  expect(() => JSON.stringify(doc)).not.toThrow();
}

/** A list nested `depth` deep, written without recursion. */
const deepList = (depth: number) => "[".repeat(depth) + "]".repeat(depth);

const damaged = (account: object, extra: object = {}) => JSON.stringify({ accounts: [{ id: "a", ...account }], activeId: "a", ...extra });

describe("importing a damaged backup", () => {
  it.each([
    ["a list nested 200,000 deep beside the accounts", `{"accounts":[{"id":"a"}],"x":${deepList(200_000)}}`],
    ["a list nested 200,000 deep where text belongs", `{"accounts":[{"id":"a","name":${deepList(200_000)}}]}`],
    ["nesting just past what a document may hold", `{"accounts":[{"id":"a","x":${deepList(MAX_NESTING)}}]}`],
  ])("refuses %s", (_name, text) => {
    expect(importedDocument(text, HERE)).toBeNull();
  });

  it("keeps nesting that a document may hold", () => {
    expect(importedDocument(`{"accounts":[{"id":"a","x":${deepList(MAX_NESTING - 3)}}]}`, HERE)).not.toBeNull();
  });

  const NOT_DATA = ["http://example.com/logo.png", "//example.com/logo.png", "javascript:alert(1)", "blob:http://x/1", "/index.html", "data:text/html,<b>", "data:image/png", 7, { src: "x" }];

  it.each<[string, string, (doc: StateDoc) => void]>([
    ["text that holds an object", damaged({ name: { toString: 0 }, bankName: [1], fraction: true }), (doc) =>
      expect(doc.accounts[0]).toMatchObject({ name: "New account", bankName: "", fraction: "" })],
    ["text that holds a deep list", damaged({ addr1: JSON.parse(deepList(12)) }), (doc) => expect(doc.accounts[0]!.addr1).toBe("")],
    ["identifiers and numbers written as the other", damaged({ id: 7, nextNo: "1005", slot: "x", fontPt: {}, offX: null }, { activeId: 7, checks: [{ id: 3, acctId: 7, amountCents: "1250" }] }), (doc) => {
      // Identifiers keep their numbers (compared as text); numbers written as text become numbers.
      expect(doc.accounts[0]).toMatchObject({ id: 7, nextNo: 1005, slot: 0, fontPt: 11, offX: 0 });
      expect(doc.activeId).toBe(7);
      expect(doc.checks[0]).toMatchObject({ id: 3, acctId: 7, amountCents: 1250 });
    }],
    ["flags that are not true or false", damaged({ printLogo: "no", printSig: 1, valueBold: {} }), (doc) =>
      expect(doc.accounts[0]).toMatchObject({ printLogo: true, printSig: false, valueBold: true })],
    ...NOT_DATA.map((url): [string, string, (doc: StateDoc) => void] => [
      `logo and signature ${JSON.stringify(url)}`, damaged({ logo: url, signature: url }), (doc) =>
        expect(doc.accounts[0]).toMatchObject({ logo: null, signature: null })]),
    ["fonts that are no font files", JSON.stringify({
      accounts: [{ id: "a" }], micrFont: { name: "M", data: "http://x/m.ttf" },
      fonts: [{ id: "f1", name: "Remote", data: "http://x/f.woff2" }, { id: "f2", name: { a: 1 }, data: "data:font/woff2;base64,AAAA" }],
    }), (doc) => {
      expect(doc.micrFont).toEqual({ name: "Pennaloft MICR (built in)", builtin: true });
      expect(doc.fonts).toEqual([{ id: "f2", name: "", data: "data:font/woff2;base64,AAAA" }]);
    }],
    ["positions, tops, custom size and logo place that hold no numbers", damaged({
      layout: "middle", tops: { middle: [0, {}, 7.2], bottom: "x" }, custom: { W: "wide", H: [3] }, logoPos: { h: { v: 1 } },
      fieldsBy: { biz: { date: { x: "a", y: 1 }, memo: { x: 1, y: "2", w: {} }, payee: 3 }, wallet: [] },
    }), (doc) => {
      expect(doc.accounts[0]).toMatchObject({ tops: {}, custom: { W: 8.5, H: 3.5, x: 0, y: 0 }, logoPos: { x: 0.45, y: 0.25, h: 0.6 } });
      expect(doc.accounts[0]!.fieldsBy).toEqual({ biz: { memo: { x: 1, y: 2 } } });
    }],
    ["extra text lines and wording that hold objects", damaged({
      texts: [{ id: { a: 1 }, text: { toString: 0 }, align: [], anchor: {}, size: "big", bold: "yes", color: 5 }],
      labels: { memo: { toString: 0 }, date: 5 },
    }), (doc) => {
      expect(doc.accounts[0]!.texts[0]).toMatchObject({ text: "", align: "left", anchor: "check", size: 10, bold: false, color: "5" });
      expect(typeof doc.accounts[0]!.texts[0]!.id).toBe("string");
      expect(doc.accounts[0]!.labels).toMatchObject({ memo: "MEMO", date: "5" });
    }],
    ["checks, payees and the letter mapping that hold objects", damaged({}, {
      checks: [{ id: "c", payee: { toString: 0 }, no: [1001], status: {}, date: null }],
      payees: [{ name: [["x"]], address: {} }], micrMap: { t: {}, o: "O" }, activeId: { a: 1 },
    }), (doc) => {
      expect(doc.checks[0]).toMatchObject({ id: "c", payee: "", no: "", status: "printed", date: "" });
      expect(doc.payees).toEqual([{ name: "", address: "" }]);
      expect(doc.micrMap).toEqual({ t: "A", o: "O" });
      expect(doc.activeId).toBe("a");
    }],
  ])("cleans %s", (_name, text, check) => {
    const doc = importedDocument(text, HERE)!;
    expect(doc).not.toBeNull();
    expectDisplayable(doc);
    check(doc);
  });
});
