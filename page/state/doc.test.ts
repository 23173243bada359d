import { describe, expect, it } from "vitest";
import { DEFAULT_LABELS, firstRunDocument, newAccount, normalize, uid } from "./doc";
import { parseStored } from "./store";
import type { StateDoc } from "./types";

/** A stored document as an older or damaged version might have left it. */
function stored(account: Record<string, unknown>, extra: Record<string, unknown> = {}): StateDoc {
  return { accounts: [{ id: "a1", name: "Shop", ...account }], activeId: "a1", ...extra } as unknown as StateDoc;
}

const first = (doc: StateDoc) => doc.accounts[0]!;

describe("identifiers and defaults", () => {
  it("uid is lower-case base 36: random part then the time", () => {
    const before = Date.now();
    const id = uid();
    const after = Date.now();
    expect(id).toMatch(/^[0-9a-z]{9,15}$/);
    const time = parseInt(id.slice(-8), 36);
    expect(time).toBeGreaterThanOrEqual(before);
    expect(time).toBeLessThanOrEqual(after);
  });

  it("newAccount never shares objects between accounts", () => {
    const a = newAccount("");
    const b = newAccount("x");
    expect(a.name).toBe("New account");
    expect(b.name).toBe("x");
    a.labels.memo = "changed";
    a.custom.W = 4;
    expect(b.labels.memo).toBe("MEMO");
    expect(b.custom.W).toBe(8.5);
    expect(DEFAULT_LABELS.memo).toBe("MEMO");
  });

  it("the first-run document after normalising", () => {
    const doc = normalize(firstRunDocument());
    expect(doc.accounts).toHaveLength(1);
    expect(first(doc)).toMatchObject({ name: "", nextNo: 1001, stock: "preprinted", layout: "top" });
    expect(doc.activeId).toBe(first(doc).id);
    expect(doc.micrFont).toEqual({ name: "Pennaloft MICR (built in)", builtin: true });
    expect(doc).toMatchObject({ checks: [], payees: [], fonts: [] });
    expect("prefs" in doc).toBe(false);
  });
});

describe("normalize repairs and migrations", () => {
  it.each([
    ["fields with no fieldsBy move to the business group", { fields: { date: { x: 1, y: 2 } } }, { fieldsBy: { biz: { date: { x: 1, y: 2 } } } }],
    ["fields with an empty fieldsBy move too", { fields: { date: { x: 1, y: 2 } }, fieldsBy: {} }, { fieldsBy: { biz: { date: { x: 1, y: 2 } } } }],
    ["fields beside a used fieldsBy are dropped", { fields: { date: { x: 1, y: 2 } }, fieldsBy: { wallet: {} } }, { fieldsBy: { wallet: {} } }],
    ["sections of a voucher layout become its tops", { layout: "middle", sections: [0, 3.6, 7.2] }, { tops: { middle: [0, 3.6, 7.2] } }],
    ["sections of a multi-check layout are dropped", { layout: "three", sections: [0, 3.6, 7.2] }, { tops: {} }],
    ["an unknown layout becomes top, after its sections are dropped", { layout: "future", sections: [1, 2, 3] }, { layout: "top", tops: {} }],
    ["custom keeps stored keys", { custom: { W: 6 } }, { custom: { W: 6, H: 3.5, x: 0, y: 0 } }],
    ["a null custom gets the defaults", { custom: null }, { custom: { W: 8.5, H: 3.5, x: 0, y: 0 } }],
    ["logoPos keeps stored keys", { logoPos: { h: 1 } }, { logoPos: { x: 0.45, y: 0.25, h: 1 } }],
    ["texts that are not a list", { texts: "x" }, { texts: [] }],
    ["a label stored empty stays empty", { labels: { memo: "" } }, { labels: { ...DEFAULT_LABELS, memo: "" } }],
    ["a field stored as null stays null", { signature: null, logo: null }, { signature: null, logo: null }],
  ])("%s", (_name, account, expected) => {
    const doc = normalize(stored(account));
    expect(first(doc)).toMatchObject(expected);
    expect(first(doc)).not.toHaveProperty("fields");
    expect(first(doc)).not.toHaveProperty("sections");
  });

  it("fills every missing field, a missing name with New account", () => {
    const doc = normalize({ accounts: [{ id: "a1" }], activeId: "a1" } as unknown as StateDoc);
    const filled = first(doc);
    expect(Object.keys(filled)).toEqual(expect.arrayContaining(Object.keys(newAccount("x"))));
    expect(filled.name).toBe("New account");
    expect(filled.id).toBe("a1");
  });

  it.each([
    ["a user font without data", { name: "Mine.ttf" }],
    ["nothing", undefined],
    ["an older built-in name", { name: "Old MICR", builtin: true }],
  ])("micrFont of %s becomes the built-in record", (_name, micrFont) => {
    expect(normalize(stored({}, { micrFont })).micrFont).toEqual({ name: "Pennaloft MICR (built in)", builtin: true });
  });

  it("keeps a user MICR font with data", () => {
    const micrFont = { name: "Mine.ttf", data: "data:font/ttf;base64,AAAA" };
    expect(normalize(stored({}, { micrFont })).micrFont).toEqual(micrFont);
  });

  it("points activeId at the first account when it names none", () => {
    expect(normalize(stored({}, { activeId: "gone" })).activeId).toBe("a1");
  });

  it("drops list entries that are not records, so every render can show them", () => {
    const doc = normalize({
      accounts: [null, 7, { id: "a1", name: "Shop", texts: [null, { id: "t1", text: "x" }, "y"] }],
      activeId: "a1",
      checks: [null, { id: "c1" }, [1]],
      payees: ["Bob", { name: "Ann", address: "" }],
      fonts: [0, { id: "f1", name: "F", data: "data:font/woff2;base64,AAAA" }],
    } as unknown as StateDoc);
    expect(doc.accounts.map((a) => a.id)).toEqual(["a1"]);
    expect(first(doc).texts.map((t) => t.id)).toEqual(["t1"]);
    expect(doc.checks).toEqual([{ id: "c1" }]);
    expect(doc.payees).toEqual([{ name: "Ann", address: "" }]);
    expect(doc.fonts.map((f) => f.id)).toEqual(["f1"]);
  });

  it("keeps keys it does not know, at the top and in accounts, and leaves prefs and micrMap alone", () => {
    const doc = normalize(stored({ future: { a: 1 } }, { later: [1, 2], prefs: { odd: true }, micrMap: { t: "T" } }));
    expect((first(doc) as unknown as Record<string, unknown>).future).toEqual({ a: 1 });
    expect(doc.later).toEqual([1, 2]);
    expect(doc.prefs).toEqual({ odd: true });
    expect(doc.micrMap).toEqual({ t: "T" });
  });
});

describe("reading stored text", () => {
  it.each([
    ["nothing stored", null, false],
    ["empty text", "", false],
    ["an empty object", "{}", false],
    ["an empty account list", '{"accounts":[]}', false],
    ["text that is not JSON", "{not json", true],
    ["a list instead of a document", "[1,2]", true],
    ["accounts that are not records", '{"accounts":[1,null],"checks":[{"id":"c"}]}', true],
    ["a number", "42", true],
    ["an account list nested 200,000 deep", `{"accounts":[{"id":"a"},${"[".repeat(200_000)}${"]".repeat(200_000)}]}`, true],
  ])("%s gives no document (kept aside: %s)", (_name, text, unreadable) => {
    expect(parseStored(text)).toEqual({ doc: null, unreadable });
  });

  it("gives a document that has at least one account record", () => {
    expect(parseStored('{"accounts":[null,{"id":"a"}]}').doc).not.toBeNull();
  });
});
