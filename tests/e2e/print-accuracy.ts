// Measures a printed PDF against the layout it was printed from: every text line's baseline and
// edge, every rule, box and image, in inches, and whether anything but the bank line reaches into
// a blank-stock check's clear band. Shared by the Chromium page test and the WebKit app test.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { buildSync } from "esbuild";
import type { InkLine, SheetItem } from "../../page/compose/sheet-layout";
import type { CasePage } from "./print-cases";

export type { CasePage };

const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, "../..");

/** Largest error allowed anywhere, in inches. */
export const TOLERANCE = 0.003;
/** The bottom of a check that only the bank line may print in. */
const CLEAR_BAND = 0.625;

/** The image every case uses for its logo and signature: square, so its width is its height. */
export function caseImage(): string {
  return "data:image/png;base64," + readFileSync(path.join(repoRoot, "icons/128x128@2x.png")).toString("base64");
}

/** The cases as one script that defines `__cases.printCases(image)` in the page it runs in. */
export function casesScript(): string {
  const out = buildSync({
    entryPoints: [path.join(here, "print-cases.ts")],
    bundle: true,
    format: "iife",
    globalName: "__cases",
    write: false,
    target: "es2020",
    logLevel: "silent",
  });
  return out.outputFiles[0]!.text + "\nglobalThis.__cases = __cases;\n";
}

interface Glyph { c: string; x: number; y: number; end: number; font: string }
type Rect = [number, number, number, number];
/** A path's box and 1 when it is stroked. */
type Shape = [number, number, number, number, number];
interface Marks { glyphs: Glyph[]; shapes: Shape[]; images: Rect[] }

export function pdfMarks(pdf: string): Marks[] {
  return JSON.parse(execFileSync("/usr/bin/python3", [path.join(here, "pdf-marks.py"), pdf], { encoding: "utf8", maxBuffer: 256 << 20 }));
}

export const KINDS = ["text baseline", "text edge", "MICR baseline", "MICR edge", "rule", "box", "image position", "image size"] as const;
export type Kind = (typeof KINDS)[number];

export interface Measured {
  worst: Record<Kind, { error: number; where: string }>;
  problems: string[];
}


/** The rectangle an item's rules or box cover on paper, as the layout gives them. */
function drawnRect(item: SheetItem): { kind: Kind; rect: Rect; stroke: number } | null {
  if (item.shapes?.length) {
    const s = item.shapes;
    return {
      kind: s.some((shape) => shape.stroke) ? "box" : "rule",
      stroke: Math.max(0, ...s.map((q) => q.stroke?.width ?? 0)),
      rect: [Math.min(...s.map((q) => q.x)), Math.min(...s.map((q) => q.y)), Math.max(...s.map((q) => q.x + q.w)), Math.max(...s.map((q) => q.y + q.h))],
    };
  }
  return null;
}

const inside = (r: Rect, outer: Rect, margin: number) =>
  r[0] >= outer[0] - margin && r[1] >= outer[1] - margin && r[2] <= outer[2] + margin && r[3] <= outer[3] + margin;
const overlaps = (r: Rect, o: Rect) => r[0] < o[2] && r[2] > o[0] && r[1] < o[3] && r[3] > o[1];

/** The text a line draws that can be seen: a fill cut off at the field's end is left out. */
function visibleText(line: InkLine): string {
  const runs = line.clip === undefined ? line.runs : line.runs.filter((r) => !/^\*{20,}$/.test(r.text));
  return runs.map((r) => r.text).join("").replace(/\s+/g, "");
}

export function measure(pages: CasePage[], marks: Marks[]): Measured {
  const worst = Object.fromEntries(KINDS.map((k) => [k, { error: 0, where: "" }])) as Measured["worst"];
  const problems: string[] = [];
  const note = (kind: Kind, error: number, where: string) => {
    if (Math.abs(error) > Math.abs(worst[kind].error)) worst[kind] = { error, where };
  };
  if (marks.length !== pages.length) problems.push(`the PDF has ${marks.length} pages for ${pages.length} cases`);

  pages.forEach((page, p) => {
    const m = marks[p];
    if (!m) return;
    const glyphs = m.glyphs.filter((g) => g.c.trim() !== "");
    // A ligature is one glyph for several characters: each character knows its glyph.
    const chars = glyphs.map((g) => g.c).join("");
    const glyphAt = glyphs.flatMap((g, i) => [...g.c].map(() => i));
    for (const item of page.items) {
      const micr = /\b(micr|scale)\b/.test(item.className);
      for (const line of item.ink ?? []) {
        const text = visibleText(line);
        if (!text) continue;
        const where = `${page.name}: "${text.slice(0, 24)}"`;
        let best: { dy: number; dx: number } | null = null;
        let near = 0;
        for (let at = chars.indexOf(text); at >= 0; at = chars.indexOf(text, at + 1)) {
          const run = glyphs.slice(glyphAt[at], glyphAt[at + text.length - 1]! + 1);
          const first = run[0]!;
          const last = run[run.length - 1]!;
          const edge = line.anchor === "end" ? last.end : line.anchor === "middle" ? (first.x + last.end) / 2 : first.x;
          const dy = run.reduce((d, g) => (Math.abs(g.y - line.y) > Math.abs(d) ? g.y - line.y : d), 0);
          const dx = edge - line.x;
          if (Math.abs(dx) < 0.05 && Math.abs(dy) < 0.05) near++;
          if (!best || Math.abs(dx) + Math.abs(dy) < Math.abs(best.dx) + Math.abs(best.dy)) best = { dy, dx };
        }
        if (!best || Math.abs(best.dx) + Math.abs(best.dy) > 0.2) {
          problems.push(`${where} is not on the paper near where the layout puts it`);
          continue;
        }
        if (near > 1) problems.push(`${where} is drawn ${near} times`);
        note(micr ? "MICR baseline" : "text baseline", best.dy, where);
        note(micr ? "MICR edge" : "text edge", best.dx, where);
      }
      const drawn = drawnRect(item);
      if (drawn) {
        const [l, t, r, b] = drawn.rect;
        // Its own strokes: the whole of it, or pieces along its edges, not a neighbour's dashed outline.
        const edge = 0.012;
        const hole: Rect = [l + edge, t + edge, r - edge, b - edge];
        const own = (s: Rect) => inside(s, drawn.rect, 0.025) &&
          (s.every((v, i) => Math.abs(v - drawn.rect[i]!) <= 0.025) || (r - l > 2 * edge && b - t > 2 * edge && inside(s, drawn.rect, 0.006) && !overlaps(s, hole)));
        const half = drawn.stroke / 2;
        const parts = m.shapes
          .map(([x0, y0, x1, y1, stroked]): Rect => (stroked ? [x0 - half, y0 - half, x1 + half, y1 + half] : [x0, y0, x1, y1]))
          .filter(own);
        const where = `${page.name}: ${item.className} at ${l.toFixed(3)}, ${t.toFixed(3)}`;
        if (parts.length === 0) problems.push(`${where} is not on the paper`);
        else {
          const u: Rect = [Math.min(...parts.map((s) => s[0])), Math.min(...parts.map((s) => s[1])), Math.max(...parts.map((s) => s[2])), Math.max(...parts.map((s) => s[3]))];
          const errs = [u[0] - l, u[1] - t, u[2] - r, u[3] - b];
          note(drawn.kind, errs.reduce((a, e) => (Math.abs(e) > Math.abs(a) ? e : a), 0), where);
        }
      }
      if (item.image) {
        const l = item.left ?? 0;
        const t = item.top ?? 0;
        const h = item.image.height;
        const where = `${page.name}: ${item.image.className || item.className} image`;
        const found = [...m.images].sort((a, b) => Math.hypot(a[0] - l, a[1] - t) - Math.hypot(b[0] - l, b[1] - t))[0];
        if (!found || Math.hypot(found[0] - l, found[1] - t) > 0.2) problems.push(`${where} is not on the paper`);
        else {
          note("image position", Math.abs(found[0] - l) > Math.abs(found[1] - t) ? found[0] - l : found[1] - t, where);
          const dw = found[2] - found[0] - h;
          const dh = found[3] - found[1] - h;
          note("image size", Math.abs(dw) > Math.abs(dh) ? dw : dh, where);
        }
      }
    }
    const c = page.check;
    if (c.blank) {
      const band: Rect = [c.left, c.top + c.H - CLEAR_BAND, c.left + c.W, c.top + c.H];
      for (const g of glyphs) {
        if (!/MICR/i.test(g.font) && overlaps([g.x, g.y - 0.01, g.end, g.y], band)) problems.push(`${page.name}: "${g.c}" (${g.font}) prints in the clear band`);
      }
      // The paper's own white is drawn as a shape the size of the page.
      for (const [x0, y0, x1, y1] of m.shapes) if (x1 - x0 < 8 && overlaps([x0, y0, x1, y1], band)) problems.push(`${page.name}: a shape at ${[x0, y0].map((v) => v.toFixed(3))} prints in the clear band`);
      for (const s of m.images) if (overlaps(s, band)) problems.push(`${page.name}: an image prints in the clear band`);
    }
  });
  return { worst, problems };
}

/** The largest error per kind of item, to print beside the test's result. */
export function report(engine: string, measured: Measured): string {
  const rows = KINDS.map((k) => `  ${k.padEnd(15)} ${measured.worst[k].error >= 0 ? "+" : ""}${measured.worst[k].error.toFixed(4)} in  ${measured.worst[k].where}`);
  return [`Largest print errors in ${engine}:`, ...rows, ...measured.problems.slice(0, 40).map((p) => `  ! ${p}`)].join("\n");
}
