import { describe, expect, it } from "vitest";
import { backupFileName, backupText, decodeBackup, importedDocument } from "./backup-file";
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
