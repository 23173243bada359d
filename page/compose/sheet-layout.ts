// The printed page as data: every item of a sheet with its place in page inches, its content and
// the references the preview interaction follows. Pure, so where a check lands on paper can be
// checked for every format and position without a browser; `renderSheet` turns it into elements.
import { amountWords, esc, fmtDate, money } from "../state/arith";
import { DEFAULT_LABELS, storedNumber, storedSize } from "../state/doc";
import type { Account, CheckDraft, FontEntry, MicrMap } from "../state/types";
import { LABEL_STACK, VALUE_STACK, fontStack } from "./fonts";
import { FIELD_LABELS, SHORT_CHECK, checkToPage, fieldsFor, geo, r2, type FieldKey } from "./geometry";
import { markerItems } from "./fiducials";
import { baselines, faceMetrics, type FaceMeasure } from "./baseline";
import { micrLine } from "./micr-line";
import { sideStubHTML, stubHTML } from "./stubs";
import { FLOOR_PT, fitOneLine, fitSizes, fitWords, lineBox as lineBoxHeight, type FontSpec, type TextMeasure } from "./text-fit";

export type SheetMode = "print" | "preview" | "test";

export const PREVIEW_TIP = "Drag to move, double-click to edit";

/** What dragging an item moves. */
export type DragRef = { kind: "field"; key: FieldKey } | { kind: "logo" } | { kind: "text"; id: string };

/** The form control that edits an item: a tab's prefix and the control's key there. */
export type EditTarget =
  | { kind: "acct"; key: keyof Account }
  | { kind: "write"; key: string }
  | { kind: "lbl"; key: string }
  | { kind: "design"; key: "sig" | "logo" }
  | { kind: "text"; key: string };

/** Both kinds of reference travel on the sheet's elements as "kind:key". */
export function formatRef(ref: DragRef | EditTarget): string {
  if (ref.kind === "logo") return "logo:logo";
  if (ref.kind === "field") return `field:${ref.key}`;
  if ("id" in ref) return `text:${ref.id}`;
  return `${ref.kind}:${ref.key}`;
}

/** Reads "kind:key" back; null for anything that is not of that form. */
export function parseRef(text: string | undefined): { kind: string; key: string } | null {
  if (!text) return null;
  const colon = text.indexOf(":");
  if (colon <= 0) return null;
  return { kind: text.slice(0, colon), key: text.slice(colon + 1) };
}

export interface SheetImage {
  src: string;
  className: string;
  /** inches */
  height: number;
}

/** The face a run of ink is drawn in. `spacing` is letter spacing in ems. */
export interface InkFont {
  family: string;
  pt: number;
  weight: number;
  italic?: boolean;
  color?: string;
  spacing?: number;
}

export interface InkRun {
  text: string;
  font: InkFont;
}

/**
 * One line of an item's text as it reaches the paper: its runs drawn from `x` on the baseline
 * `y` (page inches), from its start, middle or end; `clip` cuts it off that far right of `x`.
 */
export interface InkLine {
  x: number;
  y: number;
  runs: InkRun[];
  anchor?: "start" | "middle" | "end";
  clip?: number;
}

/**
 * A rectangle drawn on the paper, in page inches: filled, or stroked inside its edges so that
 * its outer edges are the ones given.
 */
export interface InkShape {
  x: number;
  y: number;
  w: number;
  h: number;
  fill?: string;
  stroke?: { width: number; color: string; dash?: number };
}

/**
 * One positioned element of the sheet. Lengths are page inches; `css` holds the few style
 * properties that are not lengths in inches (fonts, colours, pixel-thin ticks).
 */
export interface SheetItem {
  className: string;
  left?: number;
  top?: number;
  /** Distance of the right edge from the page's right edge; the item's left is then free. */
  right?: number;
  width?: number;
  height?: number;
  /** Escaped markup, or plain text; never both. */
  html?: string;
  text?: string;
  image?: SheetImage;
  /** The item's text lines on their baselines; the element then only holds the place. */
  ink?: InkLine[];
  /** The item's rules and boxes as drawn on paper; the element's own borders then stay unseen. */
  shapes?: InkShape[];
  css?: Partial<Record<"fontFamily" | "fontSize" | "fontWeight" | "fontStyle" | "color" | "textAlign" | "transform" | "lineHeight" | "width" | "height", string>>;
  drag?: DragRef;
  edit?: EditTarget;
  /** The label of an item's dashed box on the alignment test. */
  tag?: string;
  title?: string;
}

/** The values that may not be cut off, and how each was fitted into its field. */
export type FittedField = "payee" | "amountNum" | "amountWords" | "address" | "memo";

export interface SheetFit {
  /** Set smaller than the account's text size (the words perhaps on two lines) to stay whole. */
  smaller: FittedField[];
  /** Too long for their field even at the smallest size: such a sheet must not be printed. */
  overflow: FittedField[];
}

export interface SheetLayout {
  className: string;
  fontSize: string;
  fontFamily: string;
  labelFamily: string;
  items: SheetItem[];
  fit: SheetFit;
}

/** Everything a sheet depends on, passed in: nothing here reads the state document. */
export interface SheetInput {
  account: Account;
  check: CheckDraft;
  mode: SheetMode;
  /** The position on a sheet of several checks; the account's next position when left out. */
  slot?: number;
  micrMap: Partial<MicrMap> | null | undefined;
  fonts: readonly Pick<FontEntry, "id">[];
  /** Text widths in the sheet's fonts; without it values are laid out at their size unchecked. */
  measure?: TextMeasure;
  /** Ascent and descent of faces the page does not ship; typical values without it. */
  faceMeasure?: FaceMeasure;
}

const PAGE_WIDTH = 8.5;
/** The faces of sheet.css's bank line and printer scale line. */
const MICR_STACK = '"SVMICR","Courier Prime",monospace';
const SCALE_STACK = '"SVMICR-builtin",monospace';
/** The faint ink of the bank's own print on pre-printed stock, shown in the preview (sheet.css `.gh`). */
const GHOST_INK = "#8EA89A";
const GHOST_RULE = "#A8C1B3";
/** Rules and box borders, as sheet.css draws them: 0.75 pt. */
const RULE = 0.75 / 72;
const PIXEL = 1 / 96;
/** The amount's figures are set this much larger than the other values (sheet.css `.num`). */
const NUM_SCALE = 1.12;

/**
 * The printer scale check: 32 characters of the built-in MICR font at 12 pt, 1/8 in each, over a
 * 4.000 in bar. Banks and MICR font makers use exactly this test: a printer that scales the page
 * shows it here before a bank's reader does.
 */
export const SCALE_CHARACTERS = "0" + "123456789".repeat(3) + "1230";
export const SCALE_WORDS =
  "This line must measure exactly 4 inches. If it does not, your printer is scaling the page: set Scale to 100 %.";
const SCALE_LEFT = (PAGE_WIDTH - 4) / 2;
/** Characters, bar and words, with room to spare. */
const SCALE_BLOCK = 0.75;

/**
 * Where the scale check goes on the alignment sheet: in the lower half of the paper, clear of
 * the check's frame and of the instructions (each given as [top, bottom] in page inches).
 */
export function scaleCheckTop(busy: ReadonlyArray<readonly [number, number]>): number {
  const clear = (y: number) => busy.every(([top, bottom]) => y + SCALE_BLOCK + 0.1 <= top || y >= bottom + 0.1);
  for (let y = 9.9; y >= 5.5; y = Math.round((y - 0.05) * 100) / 100) if (clear(y)) return y;
  return 9.9;
}

/** Label text keeps its line breaks on the sheet; the text itself is escaped. */
function labelHTML(text: string): string {
  return esc(text).replace(/\r?\n/g, "<br>");
}

function record(value: unknown): Record<string, unknown> {
  return value && typeof value === "object" ? (value as Record<string, unknown>) : {};
}

export function layoutSheet(input: SheetInput): SheetLayout {
  const { account: a, check: c, mode, fonts } = input;
  const test = mode === "test";
  const preview = mode === "preview";
  const items: SheetItem[] = [];

  const g = geo(a, input.slot ?? a.slot);
  const { W, H } = g;
  const ox = storedNumber(a.offX);
  const oy = storedNumber(a.offY);
  const F = fieldsFor(a);
  const pos = (key: FieldKey) => ({ x: storedNumber(F[key].x), y: storedNumber(F[key].y) });
  const M = W >= 7.5 ? 0.45 : 0.25;
  const micrPt = storedSize(a.micrPt, 12);

  /** Places an item at check coordinates; the whole-print shift moves it with the rest. */
  const add = (className: string, x: number, y: number, extra: Partial<SheetItem> = {}): SheetItem => {
    const at = checkToPage(g, x, y);
    const item: SheetItem = { className: className ? `f ${className}` : "f", left: at.x + ox, top: at.y + oy, ...extra };
    items.push(item);
    return item;
  };
  const line = (x1: number, x2: number, y: number, className = "", extra: Partial<SheetItem> = {}): SheetItem => {
    const item = add(className ? `ln ${className}` : "ln", x1, y, { width: x2 - x1, ...extra });
    item.shapes = [{ x: item.left!, y: item.top!, w: x2 - x1, h: RULE, fill: /\bgh\b/.test(className) ? GHOST_RULE : "#000" }];
    return item;
  };

  // The faces of sheet.css, which sizes each item's element: the ink must fill the same boxes.
  const basePt = storedSize(a.fontPt, 11);
  const valueFamily = fontStack(a.valueFont, VALUE_STACK, fonts);
  const labelFamily = fontStack(a.labelFont, LABEL_STACK, fonts);
  const valueWeight = a.valueBold !== false ? 700 : 400;
  const face = (family: string, pt: number, weight: number, extra: Partial<InkFont> = {}): InkFont => ({ family, pt, weight, ...extra });
  /** Sets an item's text as lines of runs on baselines under its element's own face and line height. */
  const inkText = (item: SheetItem, block: InkFont, lineHeight: number, lines: InkRun[][], extra: Partial<InkLine> = {}): SheetItem => {
    const faces = lines.map((runs) => runs.filter((r) => r.text).map((r) => ({ family: r.font.family, pt: r.font.pt, lineHeight })));
    const ys = baselines(item.top ?? 0, { family: block.family, pt: block.pt, lineHeight }, faces, input.faceMeasure);
    const fromRight = item.left === undefined;
    const x = fromRight ? PAGE_WIDTH - (item.right ?? 0) : item.left!;
    item.ink = lines.map((runs, i) => ({ x, y: ys[i]!, runs, ...(fromRight ? { anchor: "end" as const } : {}), ...extra }));
    return item;
  };
  /** Text of one face, a line per line break. */
  const plain = (text: string, font: InkFont): InkRun[][] => text.split(/\r?\n/).map((t) => [{ text: t, font }]);
  const inkPlain = (item: SheetItem, text: string, font: InkFont, lineHeight: number): SheetItem => inkText(item, font, lineHeight, plain(text, font));

  const blank = a.stock === "blank";
  // A photo of the user's own stock, at true size, stands for the paper and its printing.
  const stockPhoto = preview && !blank && typeof a.stockPhoto === "string" && a.stockPhoto ? a.stockPhoto : "";
  // The paper itself: drawn where the stock is, so the whole-print shift leaves it alone.
  if (stockPhoto) {
    // The paper sits where the printer puts the page's corner, seen from the page: the printer's
    // own offset, undone.
    items.push({
      className: "stockphoto", left: storedNumber(a.stockPhotoX), top: storedNumber(a.stockPhotoY),
      image: { src: stockPhoto, className: "", height: 11 },
    });
  } else if (preview) {
    items.push({ className: "stockbg", left: g.left, top: g.top, width: W, height: H });
    for (const y of g.cuts) items.push({ className: "perf", top: y });
    if (g.vcut !== null) items.push({ className: "perf v", left: g.vcut });
  }

  if (blank || (preview && !stockPhoto)) {
    // On pre-printed stock the bank's own print is already on the paper: show it faintly, never print it.
    const gh = blank ? "" : " gh";
    const ghost = gh.trim();
    const color = blank ? undefined : GHOST_INK;
    const lf = (pt: number, weight = 400, extra: Partial<InkFont> = {}) => face(labelFamily, pt, weight, { color, ...extra });
    const labels = record(a.labels);
    const label = (key: keyof typeof DEFAULT_LABELS) => String(labels[key] ?? DEFAULT_LABELS[key]);
    const company = pos("company"), bank = pos("bank"), checkNo = pos("checkNo"), fraction = pos("fraction");
    const date = pos("date"), payee = pos("payee"), amountNum = pos("amountNum"), words = pos("amountWords");
    const memo = pos("memo"), sigLine = pos("sigLine"), micr = pos("micr");
    const field = (key: FieldKey): DragRef => ({ kind: "field", key });

    /** A name in bold over the lines of its address, as sheet.css sets `.co`. */
    const block = (item: SheetItem, name: string, lines: unknown[]) =>
      inkText(item, lf(8.5), 1.3, [[{ text: name, font: lf(10.5, 700) }], ...lines.filter((s) => s).map((s) => [{ text: String(s), font: lf(8.5) }])]);
    const addrLines = [a.addr1, a.addr2, a.addr3].filter((s) => s).map((s) => `<br>${esc(s)}`).join("");
    block(add("co" + gh, company.x, company.y, {
      html: `<b>${esc(a.name || "Business name")}</b>${addrLines}`, drag: field("company"), edit: { kind: "acct", key: "name" },
    }), a.name || "Business name", [a.addr1, a.addr2, a.addr3]);
    block(add("co" + gh, bank.x, bank.y, {
      html: `<b>${esc(a.bankName || "Bank name")}</b>${a.bankAddr ? `<br>${esc(a.bankAddr)}` : ""}`,
      drag: field("bank"), edit: { kind: "acct", key: "bankName" },
    }), a.bankName || "Bank name", [a.bankAddr]);
    inkPlain(add("cno" + gh, checkNo.x, checkNo.y, { html: esc(c.no), drag: field("checkNo"), edit: { kind: "write", key: "cNo" } }), String(c.no ?? ""), lf(12, 700), 1.15);
    if (a.fraction) {
      inkPlain(add("frac" + gh, fraction.x, fraction.y, { html: esc(a.fraction), drag: field("fraction"), edit: { kind: "acct", key: "fraction" } }), String(a.fraction), lf(7), 1.15);
    }
    const labelAt = (key: keyof typeof DEFAULT_LABELS, x: number, y: number, extra: Partial<SheetItem> = {}, tiny = false) =>
      inkPlain(add((tiny ? "lbl tiny" : "lbl") + gh, x, y, { html: labelHTML(label(key)), edit: { kind: "lbl", key: String(key) }, ...extra }),
        label(key), lf(tiny ? 5.5 : 6.5, 600, { spacing: 0.04 }), 1.15);
    if (label("date")) labelAt("date", date.x - 0.48, date.y + 0.05);
    line(date.x - 0.05, date.x + 1.3, date.y + 0.2, ghost);
    if (label("payTo")) labelAt("payTo", M, payee.y - 0.02);
    line(payee.x - 0.05, amountNum.x - 0.36, payee.y + 0.2, ghost);
    // The box and the dollar sign follow the payee's height: dragging the amount moves them sideways only.
    const amountBox = add("box" + gh, amountNum.x - 0.3, payee.y - 0.06, {
      width: Math.max(0.5, W - 0.35 - (amountNum.x - 0.3)), height: H > 3 ? 0.3 : 0.26,
    });
    amountBox.shapes = [{ x: amountBox.left!, y: amountBox.top!, w: amountBox.width!, h: amountBox.height!, stroke: { width: RULE, color: blank ? "#000" : GHOST_RULE } }];
    inkPlain(add("dol" + gh, amountNum.x - 0.24, payee.y - 0.01, { html: "$" }), "$", face(valueFamily, 11, 700, { color }), 1.15);
    line(M, W - 1.05, words.y + 0.2, ghost);
    if (label("dollars")) labelAt("dollars", W - 0.98, words.y + 0.06);
    if (label("memo")) labelAt("memo", Math.max(0.1, memo.x - 0.42), memo.y + 0.05);
    line(memo.x - 0.05, Math.max(memo.x + 1, Math.min(W * 0.52, sigLine.x - 0.15)), memo.y + 0.2, ghost);
    const sigRefs = { drag: field("sigLine"), edit: { kind: "lbl", key: "sig" } } as const;
    line(sigLine.x, sigLine.x + Math.min(2.9, W * 0.42), sigLine.y, "sigln" + gh, sigRefs);
    if (label("sig")) labelAt("sig", sigLine.x, sigLine.y + 0.04, sigRefs, true);

    const bankLine = micrLine(a, c.no, input.micrMap);
    const micrItem = (text: string, right?: number): SheetItem => {
      const item = add("micr" + gh, micr.x, micr.y, { text, css: { fontSize: `${micrPt}pt` }, drag: field("micr"), edit: { kind: "acct", key: "routing" } });
      if (right !== undefined) {
        item.right = right;
        delete item.left;
      }
      return inkPlain(item, text, face(MICR_STACK, micrPt, 400, { color }), 1);
    };
    // The check-number block hangs from its right edge one character cell left of the routing
    // start, whatever its length.
    if (bankLine.checkBlock !== null) micrItem(bankLine.checkBlock, PAGE_WIDTH - (checkToPage(g, micr.x, 0).x + ox) + 0.125);
    micrItem(bankLine.mainBlock);
  }

  if (a.logo && a.printLogo) {
    const lp = record(a.logoPos);
    add(test ? "logo t" : "logo", storedNumber(lp.x), storedNumber(lp.y), {
      css: { lineHeight: "0" },
      image: { src: String(a.logo), className: "", height: storedSize(lp.h, 0.6) },
      drag: { kind: "logo" }, edit: { kind: "design", key: "logo" }, tag: test ? "Logo" : undefined,
    });
  }

  for (const t of Array.isArray(a.texts) ? a.texts : []) {
    if (!t || !String(t.text ?? "").trim()) continue;
    // Page-anchored lines are measured from the paper's corner, yet move with the whole-print shift.
    const origin = t.anchor === "page" ? { x: 0, y: 0 } : checkToPage(g, 0, 0);
    const css: SheetItem["css"] = {
      fontFamily: fontStack(t.font, VALUE_STACK, fonts),
      fontSize: `${storedSize(t.size, 10)}pt`,
      fontWeight: t.bold ? "700" : "400",
      fontStyle: t.italic ? "italic" : "normal",
      color: String(t.color || "#000000"),
      textAlign: String(t.align || "left"),
    };
    // The stored point is the line's centre or right end for those alignments.
    if (t.align === "center") css.transform = "translateX(-50%)";
    else if (t.align === "right") css.transform = "translateX(-100%)";
    const item: SheetItem = {
      className: test ? "f xt t" : "f xt",
      left: origin.x + storedNumber(t.x) + ox,
      top: origin.y + storedNumber(t.y) + oy,
      text: String(t.text),
      css,
      drag: { kind: "text", id: String(t.id) },
      edit: { kind: "text", key: String(t.id) },
      tag: test ? "Text" : undefined,
    };
    items.push(item);
    const font = face(css.fontFamily!, storedSize(t.size, 10), t.bold ? 700 : 400, { italic: !!t.italic, color: css.color });
    inkPlain(item, String(t.text), font, 1.2);
    if (t.align === "center" || t.align === "right") for (const l of item.ink!) l.anchor = t.align === "center" ? "middle" : "end";
  }

  const value = (key: FieldKey, extra: string, edit: EditTarget, content: Partial<SheetItem>): SheetItem => {
    const p = pos(key);
    const classes = ["v", extra, test ? "t" : ""].filter(Boolean).join(" ");
    return add(classes, p.x, p.y, { drag: { kind: "field", key }, edit, tag: test ? FIELD_LABELS[key] : undefined, ...content });
  };

  const fit: SheetFit = { smaller: [], overflow: [] };
  const valueFont: FontSpec = { family: valueFamily, pt: basePt, bold: a.valueBold !== false };
  const vf = (pt = basePt, weight = valueWeight) => face(valueFamily, pt, weight);
  /** Fits one line into `width`; the item keeps the sheet's size unless it had to shrink. */
  const fitLine = (key: FittedField, text: string, width: number, pt: number): string | undefined => {
    if (!input.measure) return undefined;
    const got = fitOneLine(text, width, { ...valueFont, pt }, input.measure);
    if (!got) fit.overflow.push(key);
    else if (got.pt < pt) {
      fit.smaller.push(key);
      return `${got.pt}pt`;
    }
    return undefined;
  };

  if (c.date) inkPlain(value("date", "", { kind: "write", key: "cDate" }, { html: esc(fmtDate(c.date)) }), fmtDate(c.date), vf(), 1.15);
  if (c.payee) {
    // The payee's line ends where the amount box begins.
    const fontSize = fitLine("payee", c.payee, pos("amountNum").x - 0.36 - pos("payee").x, basePt);
    const item = value("payee", "", { kind: "write", key: "cPayee" }, { html: esc(c.payee), css: fontSize ? { fontSize } : undefined });
    inkPlain(item, c.payee, vf(fontSize ? parseFloat(fontSize) : basePt), 1.15);
  }
  if (Number.isFinite(c.amountCents) && c.amountCents > 0) {
    const amount = { kind: "write", key: "cAmount" } as const;
    const figures = "**" + money(c.amountCents);
    // Inside the box's right border, which sits 0.35 in from the check's edge.
    const numSize = fitLine("amountNum", figures, W - 0.35 - 0.02 - pos("amountNum").x, basePt * NUM_SCALE);
    const num = value("amountNum", "num", amount, { html: esc(figures), css: numSize ? { fontSize: numSize } : undefined });
    // The element's face is the sheet's; its figures are set larger inside it.
    const numFont = vf(numSize ? parseFloat(numSize) : basePt * NUM_SCALE);
    inkText(num, numFont, 1.15, [[{ text: figures, font: numFont }]]);

    const words = amountWords(c.amountCents);
    const fill = ` <span class="fill">${"*".repeat(110)}</span>`;
    const wordsAt = pos("amountWords");
    const width = Math.max(1, W - 1.08 - wordsAt.x);
    const item = value("amountWords", "wd", amount, { html: esc(words) + fill, width });
    /** The words, the fill of asterisks after the last line, cut off at the field's end. */
    const inkWords = (lines: string[], pt: number) => {
      const font = vf(pt);
      const stars = { text: "*".repeat(110), font: vf(pt, 400) };
      inkText(item, font, 1.15, lines.map((text, i) => (i === lines.length - 1 ? [{ text: text + " ", font }, stars] : [{ text, font }])), { clip: width });
    };
    inkWords([words], basePt);
    if (input.measure) {
      // Two lines end where one would, on the words line; the first may rise to the payee's line.
      const bottom = wordsAt.y + lineBoxHeight(basePt);
      const room = bottom - (pos("payee").y + 0.2);
      const maxTwoLinePt = (room / 2 / lineBoxHeight(1));
      const got = fitWords(words, width, valueFont, input.measure, maxTwoLinePt);
      if (!got) fit.overflow.push("amountWords");
      else if (got.pt < basePt || got.lines.length > 1) {
        fit.smaller.push("amountWords");
        item.css = { fontSize: `${got.pt}pt` };
        item.html = got.lines.map(esc).join("<br>") + fill;
        if (item.top !== undefined) item.top += lineBoxHeight(basePt) - got.lines.length * lineBoxHeight(got.pt);
        inkWords(got.lines, got.pt);
      }
    }
  }
  if (c.address) {
    const lines = [c.payee, ...String(c.address).split(/\r?\n/).map((s) => s.trim()).filter((s) => s)];
    // Below the words line of a short check there is room for three small lines above the memo.
    const short = H <= SHORT_CHECK;
    const ownPt = short ? FLOOR_PT : basePt;
    const lineHeight = short ? 1.15 : 1.25;
    // Its lines end before the signature's column and stop above the memo, smaller if they must.
    const at = pos("address");
    const width = Math.min(pos("signature").x, pos("sigLine").x) - 0.1 - at.x;
    const room = pos("memo").y - at.y;
    let pt = ownPt;
    if (input.measure) {
      const measure = input.measure;
      const fits = (size: number) => lines.length * lineBoxHeight(size) * (lineHeight / 1.15) <= room &&
        lines.every((text) => measure(text, { family: valueFamily, pt: size, bold: false }) <= width);
      const got = fitSizes(ownPt).find(fits);
      // Its first line is the payee's name: a name too long for its own line is told about once.
      if (got === undefined) {
        if (!fit.overflow.includes("payee")) fit.overflow.push("address");
      }
      else if (got < ownPt) fit.smaller.push("address");
      pt = got ?? ownPt;
    }
    const css: SheetItem["css"] = short || pt < ownPt ? { fontSize: `${pt}pt`, lineHeight: String(lineHeight) } : undefined;
    const item = value("address", "addr", { kind: "write", key: "cAddr" }, { html: lines.map(esc).join("<br>"), css });
    inkPlain(item, lines.join("\n"), vf(pt, 400), lineHeight);
  }
  if (c.memo) {
    // The memo's line ends short of the signature line.
    const memoAt = pos("memo");
    const lineEnd = Math.max(memoAt.x + 1, Math.min(W * 0.52, pos("sigLine").x - 0.15));
    const fontSize = fitLine("memo", c.memo, lineEnd - memoAt.x, basePt);
    const item = value("memo", "", { kind: "write", key: "cMemo" }, { html: esc(c.memo), css: fontSize ? { fontSize } : undefined });
    inkPlain(item, c.memo, vf(fontSize ? parseFloat(fontSize) : basePt), 1.15);
  }
  if (a.printSig && a.signature) {
    // Its foot stays where it is; on a short check its top comes down clear of the words line.
    const height = r2(Math.min(0.55, H * 0.157));
    const at = pos("signature");
    const top = Math.max(at.y, pos("amountWords").y + 0.2 + RULE);
    const item = value("signature", "", { kind: "design", key: "sig" }, {
      css: { lineHeight: "0" },
      image: { src: String(a.signature), className: "sig", height: height - (top - at.y) },
    });
    if (item.top !== undefined) item.top += top - at.y;
  }

  if (!test) {
    for (const stub of g.stubs) {
      items.push({
        className: stub.kind === "side" ? "stub side" : "stub",
        left: stub.x + ox, top: stub.y + oy, width: stub.w,
        html: stub.kind === "side" ? sideStubHTML(a, c) : stubHTML(a, c),
      });
    }
  } else {
    // Fixed to the paper, not the check, so a scaling printer shows in the tick spacing.
    // A quarter inch long, one CSS pixel (1/96 in) wide.
    const tick = (left: number, top: number, width: number, height: number): SheetItem =>
      ({ className: "tick", left, top, width, height, shapes: [{ x: left, y: top, w: width, h: height, fill: "#000" }] });
    for (let i = 1; i <= 8; i++) items.push(tick(i, 0, PIXEL, 0.25));
    for (let i = 1; i <= 10; i++) items.push(tick(0, i, 0.25, PIXEL));
    const corner = checkToPage(g, 0, 0);
    items.push({
      className: "frame", left: corner.x + ox, top: corner.y + oy, width: W, height: H,
      shapes: [{ x: corner.x + ox, y: corner.y + oy, w: W, h: H, stroke: { width: PIXEL, color: "#000", dash: 3 * PIXEL } }],
    });
    const noteTop = g.top < 5 ? g.top + H + 0.6 : 1.0;
    // Fixed to the paper like the ticks: the whole-print shift is about the check, not the printer.
    const scaleTop = scaleCheckTop([[corner.y + oy, corner.y + oy + H], [noteTop, noteTop + 0.8]]);
    const scale: SheetItem = { className: "scale", left: SCALE_LEFT, top: scaleTop, text: SCALE_CHARACTERS };
    items.push(inkPlain(scale, SCALE_CHARACTERS, face(SCALE_STACK, 12, 400), 1));
    // End marks 0.08 in high joined by a rule across their middle, all 0.5 pt.
    const bar = scaleTop + 0.22;
    const half = 0.5 / 72;
    items.push({
      className: "scalebar", left: SCALE_LEFT, top: bar, width: 4,
      shapes: [
        { x: SCALE_LEFT, y: bar, w: half, h: 0.08, fill: "#000" },
        { x: SCALE_LEFT + 4 - half, y: bar, w: half, h: 0.08, fill: "#000" },
        { x: SCALE_LEFT, y: bar + 0.04, w: 4, h: half, fill: "#000" },
      ],
    });
    items.push({ className: "scalenote", left: SCALE_LEFT, top: scaleTop + 0.34, width: 4, text: SCALE_WORDS });
    items.push({
      className: "testnote",
      top: noteTop,
      html:
        `<b>Alignment test</b> for ${esc(a.name)}. Lay this sheet on a check, hold both up to a window, ` +
        "and compare each dashed box with the matching spot on your check. The dashed frame shows where the " +
        "check area is expected. Tick marks along the top and left edges are one inch apart, so you can " +
        "confirm the printer didn't scale the page.",
    });
    items.push(...markerItems([corner.x, corner.y, W, H], ox, oy));
  }

  if (test) items.push(...placeTags(items, input.measure, input.faceMeasure));

  if (preview) {
    for (const item of items) if (item.edit) item.title = PREVIEW_TIP;
  }

  const sheetClasses = ["sheet", preview ? "is-preview" : "", a.valueBold === false ? "light" : ""].filter(Boolean);
  return {
    className: sheetClasses.join(" "),
    fontSize: `${storedSize(a.fontPt, 11)}pt`,
    fontFamily: fontStack(a.valueFont, VALUE_STACK, fonts),
    labelFamily: fontStack(a.labelFont, LABEL_STACK, fonts),
    items,
    fit,
  };
}

/** A rectangle on the paper: left, top, right, bottom in page inches. */
export type PaperBox = [number, number, number, number];

/** The paper a line of ink covers: across its measured width, down from its ascent to its descent. */
export function inkLineBox(line: InkLine, measure: TextMeasure, faceMeasure?: FaceMeasure): PaperBox {
  let width = 0;
  let above = 0;
  let below = 0;
  for (const run of line.runs) {
    const { family, pt, weight, spacing } = run.font;
    width += measure(run.text, { family, pt, bold: weight >= 600 }) + ((spacing ?? 0) * pt * run.text.length) / 72;
    const m = faceMetrics(family, faceMeasure);
    above = Math.max(above, (m.ascent * pt) / 72);
    below = Math.max(below, (m.descent * pt) / 72);
  }
  if (line.clip !== undefined) width = Math.min(width, line.clip);
  const left = line.anchor === "end" ? line.x - width : line.anchor === "middle" ? line.x - width / 2 : line.x;
  return [left, line.y - above, left + width, line.y + below];
}

/**
 * Where an item puts ink on the paper: its text lines, its shapes, its picture (at least as
 * wide as it is high: the layout knows a picture's height only). Null for an item without ink.
 */
export function itemBox(item: SheetItem, measure: TextMeasure, faceMeasure?: FaceMeasure): PaperBox | null {
  const boxes: PaperBox[] = [
    ...(item.ink ?? []).filter((l) => l.runs.some((r) => r.text.trim())).map((l) => inkLineBox(l, measure, faceMeasure)),
    ...(item.shapes ?? []).map((s): PaperBox => [s.x, s.y, s.x + s.w, s.y + s.h]),
  ];
  if (item.image && item.left !== undefined && item.top !== undefined) {
    boxes.push([item.left, item.top, item.left + item.image.height, item.top + item.image.height]);
  }
  if (boxes.length === 0) return null;
  return [Math.min(...boxes.map((b) => b[0])), Math.min(...boxes.map((b) => b[1])), Math.max(...boxes.map((b) => b[2])), Math.max(...boxes.map((b) => b[3]))];
}

export function boxesOverlap(a: PaperBox, b: PaperBox): boolean {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

const TAG_FONT: InkFont = { family: '"Public Sans",sans-serif', pt: 6, weight: 400 };
/** Room between a tag and the dashed box it names. */
const TAG_GAP = 0.04;

/**
 * The alignment sheet's tags, each naming a dashed box: above its box where the sample values
 * leave room, else below it, right of it or left of it, wherever it covers no sample value and
 * no other tag, and if it can, nothing else printed either. Without widths to go by, each goes
 * above its box.
 */
function placeTags(items: readonly SheetItem[], measure?: TextMeasure, faceMeasure?: FaceMeasure): SheetItem[] {
  const out: SheetItem[] = [];
  const taken: PaperBox[] = [];
  const furniture: PaperBox[] = [];
  if (measure) for (const item of items) {
    const box = itemBox(item, measure, faceMeasure);
    if (box) (item.tag ? taken : furniture).push(box);
  }
  const m = faceMetrics(TAG_FONT.family, faceMeasure);
  const ascent = (m.ascent * TAG_FONT.pt) / 72;
  const height = ((m.ascent + m.descent) * TAG_FONT.pt) / 72;
  for (const item of items) {
    if (!item.tag || item.left === undefined || item.top === undefined) continue;
    const box = measure ? itemBox(item, measure, faceMeasure) : null;
    const width = measure ? measure(item.tag, { family: TAG_FONT.family, pt: TAG_FONT.pt, bold: false }) : 0;
    const [l, t, r, b] = box ?? [item.left, item.top, item.left, item.top];
    // Tops of the tag's ink, from where it has always been (just above the box) round the box.
    const spots: Array<[number, number]> = [
      [l, t - TAG_GAP - height],
      [l, b + TAG_GAP],
      [r + TAG_GAP, t],
      [l - TAG_GAP - width, t],
    ];
    const clearOf = (boxes: PaperBox[]) => ([x, y]: [number, number]) =>
      x >= 0 && y >= 0 && boxes.every((other) => !boxesOverlap([x, y, x + width, y + height], other));
    const [x, y] = (measure && (spots.find(clearOf([...taken, ...furniture])) ?? spots.find(clearOf(taken)))) || spots[0]!;
    if (measure) taken.push([x, y, x + width, y + height]);
    out.push({
      className: "tag", left: x, top: y, text: item.tag,
      ink: [{ x, y: y + ascent, runs: [{ text: item.tag, font: TAG_FONT }] }],
    });
  }
  return out;
}

/**
 * One sheet carrying several checks of an account, each laid out in its own position. Items that
 * a check's layout draws in exactly the same place with the same content as an earlier check's
 * (extra lines anchored to the paper) belong to the sheet, not the check, and are drawn once.
 */
export function layoutChecks(inputs: readonly SheetInput[]): SheetLayout {
  const layouts = inputs.map(layoutSheet);
  const first = layouts[0];
  if (!first) throw new Error("A sheet needs at least one check.");
  const earlier = new Set<string>();
  const items: SheetItem[] = [];
  for (const layout of layouts) {
    const keys = layout.items.map((item) => JSON.stringify(item));
    layout.items.forEach((item, i) => {
      if (!earlier.has(keys[i]!)) items.push(item);
    });
    for (const key of keys) earlier.add(key);
  }
  return { ...first, items };
}
