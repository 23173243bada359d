import { describe, expect, it } from "vitest";
import { newAccount } from "../state/doc";
import type { Account, StateDoc } from "../state/types";
import type { Slice } from "../state/store";
import { applyBinding, bindingFor, type ControlInput } from "./bindings";
import { redrawsFor, type RenderName } from "./render";

function docWith(changes: Partial<Account> = {}): StateDoc {
  const a = Object.assign(newAccount("Main"), { id: "a1" }, changes) as Account;
  return { accounts: [a], activeId: "a1", checks: [], payees: [], fonts: [], micrFont: null };
}

function control(data: Record<string, string>, value: string, more: Partial<ControlInput> = {}): ControlInput {
  return { id: "", data, type: "text", value, checked: false, ...more };
}

const line = { id: "t1", text: "Hi", font: "", size: 10, color: "", bold: false, italic: false, align: "left" as const, anchor: "check" as const, x: 1, y: 0.5 };

describe("the binding table", () => {
  // [what, the control, the account before, what the document holds after (a path and its value),
  //  the slices the write touched, the redraws that follow]
  const cases: Array<[string, ControlInput, Partial<Account>, (d: StateDoc) => unknown, unknown, Slice[], RenderName[]]> = [
    ["text as typed, spaces kept", control({ a: "name" }, " Acme  Co "), {}, (d) => d.accounts[0]!.name, " Acme  Co ", ["identity"], ["acctSelect", "preview"]],
    ["routing keeps digits only", control({ a: "routing" }, "12-34 56"), {}, (d) => d.accounts[0]!.routing, "123456", ["routing"], ["routingHint", "preview"]],
    ["account number keeps digits only", control({ a: "acct" }, "12 34-5678"), {}, (d) => d.accounts[0]!.acct, "12345678", ["identity"], ["acctSelect", "preview"]],
    ["an empty number is 0", control({ a: "fontPt" }, "", { type: "number" }), {}, (d) => d.accounts[0]!.fontPt, 0, ["look"], ["controls", "preview"]],
    ["a number typed past its range is kept", control({ a: "fontPt" }, "20", { type: "number" }), {}, (d) => d.accounts[0]!.fontPt, 20, ["look"], ["controls", "preview"]],
    ["next number 2.9 is 2", control({ a: "nextNo" }, "2.9", { type: "number" }), {}, (d) => d.accounts[0]!.nextNo, 2, ["nextNo"], ["acctSelect", "controls", "checkNo", "preview"]],
    ["next number -4 is 1", control({ a: "nextNo" }, "-4", { type: "number" }), {}, (d) => d.accounts[0]!.nextNo, 1, ["nextNo"], ["acctSelect", "controls", "checkNo", "preview"]],
    ["a checkbox stores its state", control({ a: "printSig" }, "on", { type: "checkbox", checked: true }), {}, (d) => d.accounts[0]!.printSig, true, ["look"], ["controls", "preview"]],
    ["slot from a select is a number", control({ a: "slot" }, "2"), { layout: "three" }, (d) => d.accounts[0]!.slot, 2, ["look"], ["controls", "preview"]],
    ["a format without the slot resets it", control({ a: "layout" }, "custom"), { layout: "three", slot: 2 }, (d) => d.accounts[0]!.slot, 0, ["format"], ["forms", "preview"]],
    ["a format with the slot keeps it", control({ a: "layout" }, "wallet"), { layout: "three", slot: 2 }, (d) => d.accounts[0]!.slot, 2, ["format"], ["forms", "preview"]],
    ["section top into a new tops object", control({ sec: "1" }, "3.6"), { layout: "top" }, (d) => d.accounts[0]!.tops, { top: [0, 3.6, 7] }, ["look"], ["controls", "preview"]],
    ["custom width", control({ cust: "W" }, "7.25"), {}, (d) => d.accounts[0]!.custom.W, 7.25, ["look"], ["controls", "preview"]],
    ["field position axis y", control({ fx: "payee", axis: "y" }, "1.5"), {}, (d) => d.accounts[0]!.fieldsBy.biz!.payee!.y, 1.5, ["fields"], ["fieldTable", "micrHint", "preview"]],
    ["the bank line's position also redraws its hint", control({ fx: "micr", axis: "x" }, "2.94"), {}, (d) => d.accounts[0]!.fieldsBy.biz!.micr!.x, 2.94, ["fields"], ["fieldTable", "micrHint", "preview"]],
    ["transit letter emptied is A", control({}, "", { id: "micrT" }), {}, (d) => d.micrMap, { t: "A", o: "C" }, ["look"], ["controls", "preview"]],
    ["on-us letter over the mapping", control({}, "D", { id: "micrO" }), {}, (d) => d.micrMap, { t: "A", o: "D" }, ["look"], ["controls", "preview"]],
    ["wording may be emptied", control({ lbl: "payTo" }, ""), {}, (d) => d.accounts[0]!.labels.payTo, "", ["look"], ["controls", "preview"]],
    ["logo height", control({ logo: "h" }, "0.8"), {}, (d) => d.accounts[0]!.logoPos.h, 0.8, ["look"], ["controls", "preview"]],
    ["text line size", control({ t: "size" }, "12", { lineId: "t1" }), { texts: [{ ...line }] }, (d) => d.accounts[0]!.texts[0]!.size, 12, ["texts"], ["texts", "preview"]],
    ["text line anchor unchanged writes nothing", control({ t: "anchor" }, "check", { lineId: "t1" }), { texts: [{ ...line }] }, (d) => d.accounts[0]!.texts[0]!.x, 1, [], []],
  ];

  it.each(cases)("%s", (_what, c, before, read, after, touched, redraws) => {
    const doc = docWith(before);
    const applied = applyBinding(doc, doc.accounts[0]!, c);
    expect(applied?.touched).toEqual(touched);
    expect(redrawsFor(applied?.touched ?? [])).toEqual(redraws);
    expect(read(doc)).toEqual(after);
  });

  it("re-anchors a text line on a wallet check in the middle without moving it on paper", () => {
    const doc = docWith({ layout: "wallet", slot: 1, texts: [{ ...line, y: 0.5 }] });
    const a = doc.accounts[0]!;
    const toPage = applyBinding(doc, a, control({ t: "anchor" }, "page", { lineId: "t1" }));
    expect([a.texts[0]!.x, a.texts[0]!.y, a.texts[0]!.anchor]).toEqual([3.5, 3.33, "page"]);
    // The line's box shows the new numbers through the redraw of the text lines.
    expect(toPage?.touched).toEqual(["texts"]);
    applyBinding(doc, a, control({ t: "anchor" }, "check", { lineId: "t1" }));
    expect([a.texts[0]!.x, a.texts[0]!.y]).toEqual([1, 0.5]);
  });

  // A typo in the markup or a line removed while its box was still on screen must not write a junk key.
  it.each([
    ["an unknown account key", control({ a: "nmae" }, "x")],
    ["an unknown custom member", control({ cust: "Z" }, "1")],
    ["an unknown field", control({ fx: "nowhere", axis: "x" }, "1")],
    ["an unknown logo member", control({ logo: "w" }, "1")],
    ["an unknown label", control({ lbl: "toString" }, "x")],
    ["a text line that is gone", control({ t: "text" }, "x", { lineId: "gone" })],
    ["an unknown text line property", control({ t: "__proto__" }, "x", { lineId: "t1" })],
  ])("writes nothing for %s", (_what, c) => {
    const doc = docWith({ texts: [{ ...line }] });
    const before = JSON.stringify(doc);
    expect(applyBinding(doc, doc.accounts[0]!, c)).toBeNull();
    expect(JSON.stringify(doc)).toBe(before);
  });

  it("serves an unbound control with no row", () => {
    expect(bindingFor(control({}, "x", { id: "regSearch" }))).toBeUndefined();
  });
});
