// Fitting a value into its field on the check. The payee, the amount and the amount in words
// are the parts of a check a bank reads as its legal content: they are never cut off. A value
// that does not fit is set smaller, down to a size that stays legible; the words may then take
// a second line; beyond that the check is refused rather than printed wrong.

/** The width of a text in inches, in a given family, size and weight. */
export type TextMeasure = (text: string, font: FontSpec) => number;

export interface FontSpec {
  family: string;
  pt: number;
  bold: boolean;
}

/** The smallest size a value is set in: still legible on a check at arm's length. */
export const FLOOR_PT = 7;
/** Sizes are tried in half points, as the layout editor offers them. */
const STEP_PT = 0.5;

export interface Fitted {
  pt: number;
  /** One line, or two for words that could not stay on one. */
  lines: string[];
}

/** The sizes tried for a value, from its own size down to the floor. */
export function fitSizes(basePt: number): number[] {
  const floor = Math.min(FLOOR_PT, basePt);
  const out = [basePt];
  for (let pt = Math.floor(basePt / STEP_PT) * STEP_PT; pt >= floor; pt -= STEP_PT) if (pt < basePt) out.push(pt);
  return out;
}

/** The largest size at which the text stays on one line inside `width`; null when none does. */
export function fitOneLine(text: string, width: number, font: FontSpec, measure: TextMeasure): Fitted | null {
  for (const pt of fitSizes(font.pt)) {
    if (measure(text, { ...font, pt }) <= width) return { pt, lines: [text] };
  }
  return null;
}

/**
 * Splits at the last space that keeps the first line inside `width`; null when even the first
 * word does not fit or the rest does not fit a second line.
 */
export function splitTwoLines(text: string, width: number, font: FontSpec, measure: TextMeasure): [string, string] | null {
  const words = text.split(" ");
  for (let n = words.length - 1; n >= 1; n--) {
    const first = words.slice(0, n).join(" ");
    if (measure(first, font) > width) continue;
    const rest = words.slice(n).join(" ");
    return measure(rest, font) <= width ? [first, rest] : null;
  }
  return null;
}

/**
 * The amount in words: one line as large as fits, else two lines as large as fit within
 * `maxTwoLinePt` (what the words band above the words line can hold), else null.
 */
export function fitWords(text: string, width: number, font: FontSpec, measure: TextMeasure, maxTwoLinePt: number): Fitted | null {
  const one = fitOneLine(text, width, font, measure);
  if (one) return one;
  for (const pt of fitSizes(font.pt)) {
    if (pt > maxTwoLinePt) continue;
    const lines = splitTwoLines(text, width, { ...font, pt }, measure);
    if (lines) return { pt, lines };
  }
  return null;
}

/** Inches per point of line box at the sheet's line height for values. */
export const LINE_HEIGHT = 1.15;

export function lineBox(pt: number): number {
  return (pt * LINE_HEIGHT) / 72;
}
