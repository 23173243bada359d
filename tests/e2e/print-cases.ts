// The print accuracy cases, run inside the page (bundled on its own and evaluated there): every
// format on blank and pre-printed stock with a short and a long value, the alignment sheet and a
// three-check run, laid out with the page's own sheet layout and drawn by its own renderer into
// the print root, a page each. What it returns is the layout of each page, which the PDF the
// engine prints is then measured against.
import { newAccount } from "../../page/state/doc";
import type { Account, CheckDraft, FormatKey } from "../../page/state/types";
import { layoutChecks, layoutSheet, type SheetItem, type SheetLayout, type SheetMode } from "../../page/compose/sheet-layout";
import { renderSheet } from "../../page/compose/sheet";
import { measureFace, measureText } from "../../page/compose/measure";
import { FACE_METRICS } from "../../page/compose/face-metrics";
import { geo } from "../../page/compose/geometry";

export interface CasePage {
  name: string;
  /** The check's area on the paper, where its clear band is checked on blank stock. */
  check: { left: number; top: number; W: number; H: number; blank: boolean };
  items: SheetItem[];
}

const FORMATS: FormatKey[] = ["top", "middle", "bottom", "three", "wallet", "wallet0"];

const SHORT: CheckDraft = {
  no: "1001", date: "2026-03-04", payee: "Jane Roe", amountCents: 1250, memo: "Rent", address: "1 Main St", itemsText: "",
};
const LONG: CheckDraft = {
  no: "104233", date: "2026-12-31", payee: "Harbor Street Bakery and Catering Company LLC",
  amountCents: 98765432199, memo: "Invoices 2291, 2292 and 2293 for October",
  address: "Harbor Street Bakery\n4100 Embarcadero Boulevard, Suite 1200\nSan Francisco, CA 94111", itemsText: "",
};

function account(layout: FormatKey, blank: boolean, image: string): Account {
  return Object.assign(newAccount("Harbor Studio"), {
    id: `a-${layout}`, layout, stock: blank ? "blank" : "preprinted",
    addr1: "120 Wharf Street", addr2: "Suite 4", addr3: "Bayport, CA 94000",
    bankName: "First Coastal Bank", bankAddr: "1 Harbor Plaza, Bayport", fraction: "11-35/1210",
    routing: "011000015", acct: "123456789",
    signature: image, printSig: true, logo: image, printLogo: layout !== "wallet", logoPos: { x: 2.6, y: 0.15, h: 0.5 },
    texts: [
      { id: "t1", text: "Void after 90 days", font: "Public Sans", size: 8, color: "#000000", bold: true, italic: false, align: "right", anchor: "check", x: 5.3, y: 0.12 },
      { id: "t2", text: "Thank you", font: "Lora", size: 9, color: "#000000", bold: false, italic: true, align: "center", anchor: "check", x: 3.1, y: 0.55 },
    ],
  }) as Account;
}

/** Loads every face the cases use, so that widths are measured in them and not in a fallback. */
async function facesLoaded(): Promise<void> {
  const loads: Promise<unknown>[] = [];
  for (const family of Object.keys(FACE_METRICS)) {
    for (const weight of [400, 600, 700]) for (const style of ["normal", "italic"]) loads.push(document.fonts.load(`${style} ${weight} 12pt "${family}"`));
  }
  await Promise.allSettled(loads);
  // The MICR faces are added by the page at start; a print before they are in would use a fallback.
  const start = Date.now();
  while (!document.fonts.check('12pt "SVMICR"') || !document.fonts.check('12pt "SVMICR-builtin"')) {
    if (Date.now() - start > 20_000) throw new Error("the MICR faces never arrived");
    await new Promise((r) => requestAnimationFrame(r));
  }
}

export async function printCases(image: string): Promise<CasePage[]> {
  await facesLoaded();
  const pages: Array<{ name: string; layout: SheetLayout; a: Account; slot?: number }> = [];
  const lay = (a: Account, check: CheckDraft, mode: SheetMode, slot?: number) =>
    layoutSheet({ account: a, check, mode, slot, micrMap: null, fonts: [], measure: measureText, faceMeasure: measureFace });
  for (const layout of FORMATS) {
    for (const blank of [true, false]) {
      for (const [size, check] of [["short", SHORT], ["long", LONG]] as const) {
        const a = account(layout, blank, image);
        pages.push({ name: `${layout} ${blank ? "blank" : "pre-printed"} ${size}`, layout: lay(a, check, "print"), a });
      }
    }
  }
  for (const layout of ["top", "wallet"] as const) {
    const a = account(layout, true, image);
    pages.push({ name: `alignment ${layout}`, layout: lay(a, SHORT, "test"), a });
  }
  const run = account("three", true, image);
  const checks = [SHORT, LONG, { ...SHORT, no: "1003", payee: "Northwind Paper Supply" }];
  pages.push({
    name: "run of three",
    layout: layoutChecks(checks.map((check, slot) => ({ account: run, check, mode: "print" as const, slot, micrMap: null, fonts: [], measure: measureText, faceMeasure: measureFace }))),
    a: run,
  });

  const root = document.getElementById("print-root")!;
  root.replaceChildren(...pages.map((p) => renderSheet(p.layout)));
  await document.fonts.ready;
  return pages.map(({ name, layout, a }) => {
    const g = geo(a, 0);
    return {
      name,
      check: { left: g.left, top: g.top, W: g.W, H: g.H, blank: a.stock === "blank" && !name.startsWith("alignment") && !name.startsWith("run") },
      // The image data is the same everywhere and long: the measurer needs only its size.
      items: layout.items.map((item) => (item.image ? { ...item, image: { ...item.image, src: "" } } : item)),
    };
  });
}

/**
 * Draws every format in every mode on blank and pre-printed stock and compares what the renderer
 * made with the layout it was given: each item's element where the item says, in inches, with
 * the item's text; each line of ink on its baseline with its text. Returns the differences.
 */
export async function rendererDifferences(image: string): Promise<string[]> {
  await facesLoaded();
  const out: string[] = [];
  const host = document.createElement("div");
  document.body.appendChild(host);
  const near = (a: number, b: number) => Math.abs(a - b) <= 0.002;
  const textOf = (item: SheetItem) => {
    if (item.text !== undefined) return item.text;
    const t = document.createElement("template");
    t.innerHTML = item.html ?? "";
    return t.content.textContent ?? "";
  };
  for (const layout of [...FORMATS, "custom" as FormatKey]) {
    for (const mode of ["preview", "print", "test"] as const) {
      for (const blank of [true, false]) {
        const a = account(layout, blank, image);
        const s = layoutSheet({ account: a, check: LONG, mode, micrMap: null, fonts: [], measure: measureText, faceMeasure: measureFace });
        const sheet = renderSheet(s);
        host.replaceChildren(sheet);
        const origin = sheet.getBoundingClientRect();
        const elements = [...sheet.children].filter((el) => !el.classList.contains("ink"));
        const name = `${layout} ${mode} ${blank ? "blank" : "pre-printed"}`;
        if (elements.length !== s.items.length) out.push(`${name}: ${elements.length} elements for ${s.items.length} items`);
        s.items.forEach((item, i) => {
          const el = elements[i];
          if (!el) return;
          const r = el.getBoundingClientRect();
          const at = (px: number) => px / 96;
          const what = `${name}: ${item.className} ${textOf(item).slice(0, 20)}`;
          if (el.getAttribute("class") !== item.className) out.push(`${what}: class ${el.getAttribute("class")}`);
          // A line aligned right or centred hangs from its stored point by its end or its middle.
          const shift = item.css?.transform === "translateX(-100%)" ? 1 : item.css?.transform === "translateX(-50%)" ? 0.5 : 0;
          const x = at(r.left - origin.left + shift * r.width);
          if (item.left !== undefined && !near(x, item.left)) out.push(`${what}: left ${x} for ${item.left}`);
          if (item.right !== undefined && !near(8.5 - at(r.right - origin.left), item.right)) out.push(`${what}: right ${8.5 - at(r.right - origin.left)} for ${item.right}`);
          if (item.top !== undefined && !near(at(r.top - origin.top), item.top)) out.push(`${what}: top ${at(r.top - origin.top)} for ${item.top}`);
          // A rule's element is as high as its border; everything else is as large as the item says.
          if (item.width !== undefined && !near(at(r.width), item.width)) out.push(`${what}: width ${at(r.width)} for ${item.width}`);
          if (item.height !== undefined && !near(at(r.height), item.height)) out.push(`${what}: height ${at(r.height)} for ${item.height}`);
          if ((item.text !== undefined || item.html !== undefined) && el.textContent !== textOf(item)) out.push(`${what}: text ${JSON.stringify(el.textContent)}`);
        });
        // The ink layer: one group per item with ink, in the items' order, each line where the layout puts it.
        const groups = [...sheet.querySelector("svg.ink")!.children];
        const inked = s.items.filter((item) => item.ink?.length || item.shapes?.length || item.image);
        if (groups.length !== inked.length) out.push(`${name}: ${groups.length} ink groups for ${inked.length} items`);
        inked.forEach((item, i) => {
          const texts = [...(groups[i]?.querySelectorAll("text") ?? [])];
          (item.ink ?? []).forEach((line, j) => {
            const t = texts[j];
            const x = t ? Number(t.getAttribute("x")) + Number(t.parentElement?.getAttribute("x") ?? 0) : NaN;
            const want = line.runs.map((run) => run.text).join("");
            if (!t || t.textContent !== want) out.push(`${name}: ink line ${JSON.stringify(want)} reads ${JSON.stringify(t?.textContent)}`);
            else if (!near(x / 72, line.x) || !near(Number(t.getAttribute("y")) / 72, line.y)) out.push(`${name}: ink line ${JSON.stringify(want)} at ${x / 72}, ${Number(t.getAttribute("y")) / 72}`);
          });
        });
      }
    }
  }
  host.remove();
  return out;
}
