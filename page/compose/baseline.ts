// Where a line of text sits: its baseline, worked out from the face's own ascent and descent at
// its size, as CSS lays out a line box but without the rounding to whole pixels that browsers
// apply to every part of it. The sheet draws each line at exactly this baseline.
import { FACE_METRICS } from "./face-metrics";

/** Ascent and descent in ems. */
export interface FaceMetrics {
  ascent: number;
  descent: number;
}

/** Metrics of a family the page does not ship (a system or user font), as the browser gives them. */
export type FaceMeasure = (family: string) => FaceMetrics | null;

/** A face in a line: its family list, size in points and line height as a multiple of the size. */
export interface LineFace {
  family: string;
  pt: number;
  lineHeight: number;
}

/** What any text face averages when nothing better is known. */
const TYPICAL: FaceMetrics = { ascent: 0.8, descent: 0.2 };

/** The first family of a CSS family list, unquoted. */
export function firstFamily(stack: string): string {
  const first = stack.split(",")[0] ?? "";
  return first.trim().replace(/^["']|["']$/g, "");
}

export function faceMetrics(stack: string, measure?: FaceMeasure): FaceMetrics {
  return FACE_METRICS[firstFamily(stack)] ?? measure?.(stack) ?? TYPICAL;
}

/**
 * The baselines of lines stacked from `top` (inches), each line holding the block's own face
 * (its strut) and the faces of its runs, all on one baseline: the line is as tall as the most
 * any of them reaches above and below it, its half-leading included.
 */
export function baselines(top: number, strut: LineFace, lines: readonly (readonly LineFace[])[], measure?: FaceMeasure): number[] {
  const out: number[] = [];
  let lineTop = top;
  for (const faces of lines) {
    let above = 0;
    let below = 0;
    for (const face of [strut, ...faces]) {
      const m = faceMetrics(face.family, measure);
      const size = face.pt / 72;
      const leading = face.lineHeight * size - (m.ascent + m.descent) * size;
      above = Math.max(above, m.ascent * size + leading / 2);
      below = Math.max(below, m.descent * size + leading / 2);
    }
    out.push(lineTop + above);
    lineTop += above + below;
  }
  return out;
}
