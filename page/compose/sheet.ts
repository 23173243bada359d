// Composes one printed page: every item placed absolutely in inches on an 8.5 × 11 in sheet.
// The same builder makes the preview, the print and the alignment test, so what the user sees
// is what the printer gets. Styles come from sheet.css; positions are set through the CSSOM
// because the page's policy refuses style attributes in markup.
import { amountWords, esc, fmtDate, money } from "../state/arith";
import { DEFAULT_LABELS } from "../state/doc";
import { S } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { FONT_CHOICES, LABEL_STACK, VALUE_STACK, fontStack } from "./fonts";
import { FIELD_LABELS, fieldsFor, geo, r2, type FieldKey } from "./geometry";
import { micrLine } from "./micr-line";
import { sideStubHTML, stubHTML } from "./stubs";

export { FONT_CHOICES, fontStack, sideStubHTML, stubHTML };

export type SheetMode = "print" | "preview" | "test";

export const PREVIEW_TIP = "Drag to move, double-click to edit";

/** A number from stored data, or `fallback` when it is missing, zero or not a number. */
function sizeOr(value: unknown, fallback: number): number {
  const n = Number(value);
  return n && Number.isFinite(n) ? n : fallback;
}

/** A coordinate from stored data, 0 when it is not a number. */
function coord(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
}

function inches(n: number): string {
  return `${n}in`;
}

/** Label text keeps its line breaks on the sheet; the text itself is escaped. */
function labelHTML(text: string): string {
  return esc(text).replace(/\r?\n/g, "<br>");
}

interface Tags {
  drag?: string;
  edit?: string;
  tag?: string;
}

function tag(el: HTMLElement, tags: Tags): void {
  if (tags.drag) el.dataset.drag = tags.drag;
  if (tags.edit) el.dataset.edit = tags.edit;
  if (tags.tag) el.dataset.tag = tags.tag;
}

function image(src: string, className: string, height: number): HTMLImageElement {
  const img = document.createElement("img");
  if (className) img.className = className;
  img.alt = "";
  img.src = src;
  img.style.height = inches(height);
  return img;
}

export function buildSheet(a: Account, c: CheckDraft, mode: SheetMode): HTMLElement {
  const test = mode === "test";
  const preview = mode === "preview";
  const sheet = document.createElement("div");
  sheet.className = "sheet";
  if (preview) sheet.classList.add("is-preview");
  if (a.valueBold === false) sheet.classList.add("light");
  sheet.style.fontSize = `${sizeOr(a.fontPt, 11)}pt`;
  sheet.style.fontFamily = fontStack(a.valueFont, VALUE_STACK);
  sheet.style.setProperty("--lblf", fontStack(a.labelFont, LABEL_STACK));

  const g = geo(a);
  const { W, H } = g;
  const ox = coord(a.offX);
  const oy = coord(a.offY);
  const F = fieldsFor(a);
  const pos = (key: FieldKey) => ({ x: coord(F[key].x), y: coord(F[key].y) });
  const M = W >= 7.5 ? 0.45 : 0.25;
  const micrPt = sizeOr(a.micrPt, 12);

  const add = (classes: string, content: string | null, x: number, y: number, tags: Tags = {}): HTMLElement => {
    const el = document.createElement("div");
    el.className = classes ? `f ${classes}` : "f";
    el.style.left = inches(g.left + x + ox);
    el.style.top = inches(g.top + y + oy);
    if (content !== null) el.innerHTML = content;
    tag(el, tags);
    sheet.appendChild(el);
    return el;
  };
  const line = (x1: number, x2: number, y: number, classes = "", tags: Tags = {}): HTMLElement => {
    const el = add(classes ? `ln ${classes}` : "ln", null, x1, y, tags);
    el.style.width = inches(x2 - x1);
    return el;
  };
  const plain = (className: string): HTMLElement => {
    const el = document.createElement("div");
    el.className = className;
    sheet.appendChild(el);
    return el;
  };

  // The paper itself: drawn where the stock is, so the whole-print shift leaves it alone.
  if (preview) {
    const bg = plain("stockbg");
    Object.assign(bg.style, { left: inches(g.left), top: inches(g.top), width: inches(W), height: inches(H) });
    for (const y of g.cuts) plain("perf").style.top = inches(y);
    if (g.vcut !== null) plain("perf v").style.left = inches(g.vcut);
  }

  const blank = a.stock === "blank";
  if (blank || preview) {
    // On pre-printed stock the bank's own print is already on the paper: show it faintly, never print it.
    const gh = blank ? "" : " gh";
    const labels: Record<string, unknown> = a.labels && typeof a.labels === "object" ? a.labels : {};
    const label = (key: keyof typeof DEFAULT_LABELS) => String(labels[key] ?? DEFAULT_LABELS[key]);
    const company = pos("company"), bank = pos("bank"), checkNo = pos("checkNo"), fraction = pos("fraction");
    const date = pos("date"), payee = pos("payee"), amountNum = pos("amountNum"), words = pos("amountWords");
    const memo = pos("memo"), sigLine = pos("sigLine"), micr = pos("micr");

    const addrLines = [a.addr1, a.addr2, a.addr3].filter((s) => s).map((s) => `<br>${esc(s)}`).join("");
    add("co" + gh, `<b>${esc(a.name || "Business name")}</b>${addrLines}`, company.x, company.y,
      { drag: "field:company", edit: "acct:name" });
    add("co" + gh, `<b>${esc(a.bankName || "Bank name")}</b>${a.bankAddr ? `<br>${esc(a.bankAddr)}` : ""}`, bank.x, bank.y,
      { drag: "field:bank", edit: "acct:bankName" });
    add("cno" + gh, esc(c.no), checkNo.x, checkNo.y, { drag: "field:checkNo", edit: "write:cNo" });
    if (a.fraction) {
      add("frac" + gh, esc(a.fraction), fraction.x, fraction.y, { drag: "field:fraction", edit: "acct:fraction" });
    }
    if (label("date")) add("lbl" + gh, labelHTML(label("date")), date.x - 0.48, date.y + 0.05, { edit: "lbl:date" });
    line(date.x - 0.05, date.x + 1.3, date.y + 0.2, gh.trim());
    if (label("payTo")) add("lbl" + gh, labelHTML(label("payTo")), M, payee.y - 0.02, { edit: "lbl:payTo" });
    line(payee.x - 0.05, amountNum.x - 0.36, payee.y + 0.2, gh.trim());
    // The box and the dollar sign follow the payee's height: dragging the amount moves them sideways only.
    const box = add("box" + gh, null, amountNum.x - 0.3, payee.y - 0.06);
    box.style.width = inches(Math.max(0.5, W - 0.35 - (amountNum.x - 0.3)));
    box.style.height = inches(H > 3 ? 0.3 : 0.26);
    add("dol" + gh, "$", amountNum.x - 0.24, payee.y - 0.01);
    line(M, W - 1.05, words.y + 0.2, gh.trim());
    if (label("dollars")) add("lbl" + gh, labelHTML(label("dollars")), W - 0.98, words.y + 0.06, { edit: "lbl:dollars" });
    if (label("memo")) add("lbl" + gh, labelHTML(label("memo")), Math.max(0.1, memo.x - 0.42), memo.y + 0.05, { edit: "lbl:memo" });
    line(memo.x - 0.05, Math.max(memo.x + 1, Math.min(W * 0.52, sigLine.x - 0.15)), memo.y + 0.2, gh.trim());
    line(sigLine.x, sigLine.x + Math.min(2.9, W * 0.42), sigLine.y, "sigln" + gh, { drag: "field:sigLine", edit: "lbl:sig" });
    if (label("sig")) {
      add("lbl tiny" + gh, labelHTML(label("sig")), sigLine.x, sigLine.y + 0.04, { drag: "field:sigLine", edit: "lbl:sig" });
    }

    const bankLine = micrLine(a, c.no, S.micrMap);
    const micrTags = { drag: "field:micr", edit: "acct:routing" };
    const micrItem = (text: string, x: number): HTMLElement => {
      const el = add("micr" + gh, null, x, micr.y, micrTags);
      el.textContent = text;
      el.style.fontSize = `${micrPt}pt`;
      return el;
    };
    if (bankLine.checkBlock !== null) {
      // Hung from its right edge one character cell left of the routing start, whatever its length.
      const el = micrItem(bankLine.checkBlock, micr.x);
      el.style.left = "auto";
      el.style.right = inches(8.5 - (g.left + micr.x + ox) + 0.125);
    }
    micrItem(bankLine.mainBlock, micr.x);
  }

  if (a.logo && a.printLogo) {
    const lp: Record<string, unknown> = a.logoPos && typeof a.logoPos === "object" ? a.logoPos : {};
    const el = add(test ? "logo t" : "logo", null, coord(lp.x), coord(lp.y),
      { drag: "logo:logo", edit: "design:logo", tag: test ? "Logo" : undefined });
    el.style.lineHeight = "0";
    el.appendChild(image(String(a.logo), "", sizeOr(lp.h, 0.6)));
  }

  for (const t of Array.isArray(a.texts) ? a.texts : []) {
    if (!t || !String(t.text ?? "").trim()) continue;
    const el = document.createElement("div");
    el.className = test ? "f xt t" : "f xt";
    el.textContent = String(t.text);
    const onPage = t.anchor === "page";
    el.style.left = inches((onPage ? 0 : g.left) + coord(t.x) + ox);
    el.style.top = inches((onPage ? 0 : g.top) + coord(t.y) + oy);
    el.style.fontFamily = fontStack(t.font, VALUE_STACK);
    el.style.fontSize = `${sizeOr(t.size, 10)}pt`;
    el.style.fontWeight = t.bold ? "700" : "400";
    el.style.fontStyle = t.italic ? "italic" : "normal";
    el.style.color = String(t.color || "#000000");
    el.style.textAlign = String(t.align || "left");
    // The stored point is the line's centre or right end for those alignments.
    if (t.align === "center") el.style.transform = "translateX(-50%)";
    else if (t.align === "right") el.style.transform = "translateX(-100%)";
    tag(el, { drag: `text:${t.id}`, edit: `text:${t.id}`, tag: test ? "Text" : undefined });
    sheet.appendChild(el);
  }

  const value = (key: FieldKey, extra: string, content: string | null, edit: string): HTMLElement => {
    const p = pos(key);
    const classes = ["v", extra, test ? "t" : ""].filter(Boolean).join(" ");
    return add(classes, content, p.x, p.y, { drag: `field:${key}`, edit, tag: test ? FIELD_LABELS[key] : undefined });
  };
  if (c.date) value("date", "", esc(fmtDate(c.date)), "write:cDate");
  if (c.payee) value("payee", "", esc(c.payee), "write:cPayee");
  if (Number.isFinite(c.amountCents) && c.amountCents > 0) {
    value("amountNum", "num", esc("**" + money(c.amountCents)), "write:cAmount");
    const words = value("amountWords", "wd", `${esc(amountWords(c.amountCents))} <span class="fill">${"*".repeat(110)}</span>`, "write:cAmount");
    words.style.width = inches(Math.max(1, W - 1.08 - pos("amountWords").x));
  }
  if (c.address) {
    const lines = String(c.address).split(/\r?\n/).map((s) => s.trim()).filter((s) => s);
    value("address", "addr", [c.payee, ...lines].map(esc).join("<br>"), "write:cAddr");
  }
  if (c.memo) value("memo", "", esc(c.memo), "write:cMemo");
  if (a.printSig && a.signature) {
    const el = value("signature", "", null, "design:sig");
    el.style.lineHeight = "0";
    el.appendChild(image(String(a.signature), "sig", r2(Math.min(0.55, H * 0.157))));
  }

  if (!test) {
    for (const stub of g.stubs) {
      const el = plain(stub.kind === "side" ? "stub side" : "stub");
      el.style.left = inches(stub.x + ox);
      el.style.top = inches(stub.y + oy);
      el.style.width = inches(stub.w);
      el.innerHTML = stub.kind === "side" ? sideStubHTML(a, c) : stubHTML(a, c);
    }
  } else {
    // Fixed to the paper, not the check, so a scaling printer shows in the tick spacing.
    for (let i = 1; i <= 8; i++) {
      Object.assign(plain("tick").style, { left: inches(i), top: "0", width: "1px", height: "0.25in" });
    }
    for (let i = 1; i <= 10; i++) {
      Object.assign(plain("tick").style, { top: inches(i), left: "0", height: "1px", width: "0.25in" });
    }
    Object.assign(plain("frame").style, {
      left: inches(g.left + ox), top: inches(g.top + oy), width: inches(W), height: inches(H),
    });
    const note = plain("testnote");
    note.style.top = inches(g.top < 5 ? g.top + H + 0.6 : 1.0);
    note.innerHTML =
      `<b>Alignment test</b> for ${esc(a.name)}. Lay this sheet on a check, hold both up to a window, ` +
      "and compare each dashed box with the matching spot on your check. The dashed frame shows where the " +
      "check area is expected. Tick marks along the top and left edges are one inch apart, so you can " +
      "confirm the printer didn't scale the page.";
  }

  if (preview) {
    for (const el of sheet.querySelectorAll<HTMLElement>("[data-edit]")) el.title = PREVIEW_TIP;
  }
  return sheet;
}
