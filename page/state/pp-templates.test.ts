import { describe, expect, it } from "vitest";
import { backupText, importedDocument } from "../records/backup-file";
import { registerCsv } from "../records/csv";
import { newAccount, normalize } from "./doc";
import { addTemplate, moveColumn, readyTemplates, setColumnValue, setTemplateValue } from "./pp-templates";
import type { Account, CheckRecord, PpColumn, PpTemplate, StateDoc } from "./types";

function normalized(account: Record<string, unknown>, checks: unknown[] = []): StateDoc {
  return normalize({ accounts: [{ id: "a1", name: "Shop", ...account }], activeId: "a1", checks } as unknown as StateDoc);
}

const account = (doc: StateDoc): Account => doc.accounts[0]!;

describe("Positive Pay templates in the state document", () => {
  it("a new account and an account from before templates both start with the ready ones", () => {
    const names = [
      "Generic CSV", "Generic fixed width", "Payee Positive Pay CSV", "Fixed width with header and trailer",
      "Fixed width, issues and voids counted",
    ];
    expect(newAccount("x").ppTemplates.map((t) => t.name)).toEqual(names);
    const older = account(normalized({}));
    expect(older.ppTemplates.map((t) => t.name)).toEqual(names);
    expect(older.ppTemplateId).toBe("csv");
    // Each account holds its own copies: editing one leaves the other as it was.
    const [a, b] = [newAccount("a"), newAccount("b")];
    a.ppTemplates[0]!.columns[0]!.width = 9;
    expect(b.ppTemplates[0]!.columns[0]!.width).toBe(0);
  });

  it.each<[string, unknown, unknown]>([
    ["a value that is no list gives the ready templates", "broken", readyTemplates()],
    ["an empty list stays empty", [], []],
    ["entries that are not records go", [null, 3, { id: "m", name: "Mine" }], [expect.objectContaining({ id: "m", name: "Mine" })]],
    [
      "unknown values fall back, widths become whole numbers from 0 to 200, unknown columns go",
      [{
        id: "m", kind: "zigzag", delimiter: "::", header: "yes", dateFormat: "DD.MM.YYYY", amountFormat: "euros",
        lineEnd: "CR", issueCode: 5, columns: [
          { field: "amount", width: "12" }, { field: "memo", width: 3 }, { field: "no", width: -4 },
          { field: "payee", width: 1e9, title: "Name" }, { field: "date", width: "wide" }, null,
        ],
      }],
      [expect.objectContaining({
        id: "m", name: "Bank format", kind: "delimited", delimiter: ",", header: false, dateFormat: "MM/DD/YYYY",
        amountFormat: "dollars", lineEnd: "CRLF", issueCode: "I", voidCode: "V", voidAlone: false,
        columns: [
          { field: "amount", width: 12, title: "Amount", value: "" }, { field: "no", width: 0, title: "Check number", value: "" },
          { field: "payee", width: 200, title: "Name", value: "" }, { field: "date", width: 0, title: "Issue date", value: "" },
        ],
      })],
    ],
    [
      "identifiers are made present and unique; unknown keys stay",
      [{ name: "A" }, { id: "x", name: "B", bankNote: "keep" }, { id: "x", name: "C" }],
      [
        expect.objectContaining({ id: "t1", name: "A" }),
        expect.objectContaining({ id: "x", name: "B", bankNote: "keep" }),
        expect.objectContaining({ id: "x-3", name: "C" }),
      ],
    ],
    [
      "header and trailer fields: unknown ones go, widths, alignments, fills and formats fall back",
      [{
        id: "r", kind: "fixed", headerRecord: [
          { field: "constant", width: "3", value: "HDR", align: "middle", pad: "*" }, { field: "memo", width: 4 },
          { field: "created", width: 12, format: "DD.MM.YY" }, "x",
        ], trailerRecord: "none",
      }],
      [expect.objectContaining({
        id: "r", kind: "fixed", trailerRecord: [], headerRecord: [
          { field: "constant", width: 3, value: "HDR", format: "", align: "left", pad: " " },
          { field: "created", width: 12, value: "", format: "YYYYMMDD", align: "left", pad: " " },
        ],
      })],
    ],
  ])("%s", (_, stored, expected) => {
    expect(account(normalized({ ppTemplates: stored })).ppTemplates).toEqual(expected);
  });

  it.each([
    ["names a template", { ppTemplates: [{ id: "m" }, { id: "n" }], ppTemplateId: "n" }, "n"],
    ["names none", { ppTemplates: [{ id: "m" }], ppTemplateId: "gone" }, "m"],
    ["has no template to name", { ppTemplates: [], ppTemplateId: "gone" }, ""],
  ])("the chosen template when it %s", (_, stored, id) => {
    expect(account(normalized(stored)).ppTemplateId).toBe(id);
  });

  it("a check's sent mark survives normalising, a backup and its import, and stays out of the CSV", () => {
    const sent = { ppSent: "2026-03-05T12:00:00.000Z", ppSentAs: "void" };
    const check = {
      id: "c1", acctId: "a1", no: "1001", date: "2026-03-02", payee: "P", amountCents: 100, memo: "", address: "",
      itemsText: "", status: "void", printedAt: "2026-03-02T10:00:00.000Z",
    };
    const doc = normalized({ ppTemplates: [{ id: "m", name: "Mine", kind: "fixed" }], ppTemplateId: "m" }, [{ ...check, ...sent }]);
    expect(doc.checks[0]).toMatchObject(sent);

    const back = importedDocument(backupText(doc), undefined)!;
    expect(back.checks[0]).toMatchObject(sent);
    expect(account(back).ppTemplates).toEqual(account(doc).ppTemplates);
    expect(account(back).ppTemplateId).toBe("m");

    expect(registerCsv(back.checks)).toBe(registerCsv([check as CheckRecord]));
  });
});

describe("editing a template", () => {
  it.each<[string, string, string | boolean, boolean, Partial<PpTemplate>]>([
    ["a choice from the list", "kind", "fixed", true, { kind: "fixed" }],
    ["a choice outside the list writes nothing", "dateFormat", "DD/MM/YYYY", false, { dateFormat: "MM/DD/YYYY" }],
    ["a tab delimiter", "delimiter", "\t", true, { delimiter: "\t" }],
    ["a flag", "voidAlone", true, true, { voidAlone: true }],
    ["a code as typed", "voidCode", "VOID", true, { voidCode: "VOID" }],
    ["an identifier is no setting", "id", "other", false, { id: "csv" }],
    ["nor are the columns", "columns", "[]", false, {}],
  ])("%s", (_, key, value, written, expected) => {
    const t = readyTemplates()[0]!;
    expect(setTemplateValue(t, key, value)).toBe(written);
    expect(t).toMatchObject(expected);
    expect(t.columns).toHaveLength(6);
  });

  it.each<[string, string, string, boolean, Partial<PpColumn>]>([
    ["a width typed as text", "width", "14", true, { width: 14 }],
    ["an empty width is 0", "width", "", true, { width: 0 }],
    ["a width past the largest", "width", "5000", true, { width: 200 }],
    ["a fraction of a width", "width", "7.6", true, { width: 8 }],
    ["another content", "field", "routing", true, { field: "routing" }],
    ["an unknown content writes nothing", "field", "memo", false, { field: "acct" }],
  ])("column: %s", (_, key, value, written, expected) => {
    const c = readyTemplates()[0]!.columns[0]!;
    expect(setColumnValue(c, key, value)).toBe(written);
    expect(c).toMatchObject(expected);
  });

  it("moves columns within the list only", () => {
    const t = readyTemplates()[0]!;
    const order = () => t.columns.map((c) => c.field).join(" ");
    expect(moveColumn(t, 0, -1)).toBe(false);
    expect(moveColumn(t, 5, 1)).toBe(false);
    expect(moveColumn(t, 5, -1)).toBe(true);
    expect(order()).toBe("acct no date amount code payee");
  });

  it("a new template is a copy of a ready one under a name not in use, and becomes the chosen one", () => {
    const a = newAccount("x");
    const made = addTemplate(a, "csv", "n1");
    expect(made).toMatchObject({ id: "n1", name: "Generic CSV (2)", header: true });
    expect(addTemplate(a, "csv", "n2").name).toBe("Generic CSV (3)");
    expect(addTemplate(a, "", "n3")).toMatchObject({ name: "New format", columns: [] });
    expect(a.ppTemplateId).toBe("n3");
    made.columns[0]!.width = 3;
    expect(a.ppTemplates[0]!.columns[0]!.width).toBe(0);
  });
});
