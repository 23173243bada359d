import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { baselines, faceMetrics } from "./baseline";

// Vertical metrics as the font files state them (head.unitsPerEm, hhea.ascender, -hhea.descender).
const FONT_UNITS: Array<[family: string, upem: number, ascender: number, descender: number]> = [
  ['"Courier Prime","Courier New",Courier,monospace', 2048, 1600, 700],
  ['"Public Sans",Arial,sans-serif', 2000, 1900, 450],
  ["Lora,Georgia,serif", 1000, 1006, 274],
  ['"Playfair Display",Georgia,serif', 1000, 1082, 251],
  ['"Roboto Mono","Courier New",monospace', 2048, 2146, 555],
  ['"SVMICR","Courier Prime",monospace', 1000, 702, 0],
];

describe("a line's baseline from the face's own ascent", () => {
  // [size in points, line height]: the sheet's values, labels, the company block and the bank line.
  const sizes: Array<[number, number]> = [[5.5, 1.15], [6.5, 1.15], [7, 1.15], [11, 1.15], [12.32, 1.15], [8.5, 1.3], [12, 1]];
  for (const [family, upem, ascender, descender] of FONT_UNITS) {
    for (const [pt, lh] of sizes) {
      it(`${family.split(",")[0]} at ${pt} pt, line height ${lh}`, () => {
        // Half the leading above the ascent: (line height − (ascent + descent)) / 2 + ascent.
        const em = pt / 72;
        const expected = 1 + ((lh - (ascender + descender) / upem) / 2 + ascender / upem) * em;
        const [y] = baselines(1, { family, pt, lineHeight: lh }, [[]]);
        expect(y).toBeCloseTo(expected, 9);
      });
    }
  }

  it("a larger run raises its line's baseline and the next line starts below it", () => {
    const label = '"Public Sans",Arial,sans-serif';
    // The company block: a 10.5 pt name over 8.5 pt address lines, line height 1.3 throughout.
    const [first, second] = baselines(0, { family: label, pt: 8.5, lineHeight: 1.3 }, [[{ family: label, pt: 10.5, lineHeight: 1.3 }], []]);
    const above = (pt: number) => ((1.3 - (1900 + 450) / 2000) / 2 + 1900 / 2000) * (pt / 72);
    const below = (pt: number) => ((1.3 - (1900 + 450) / 2000) / 2 + 450 / 2000) * (pt / 72);
    expect(first).toBeCloseTo(above(10.5), 9);
    expect(second).toBeCloseTo(above(10.5) + below(10.5) + above(8.5), 9);
  });

  it("a face the page does not ship is measured, or taken as typical", () => {
    expect(faceMetrics("Arial,Helvetica,sans-serif", () => ({ ascent: 0.905, descent: 0.212 }))).toEqual({ ascent: 0.905, descent: 0.212 });
    expect(faceMetrics('"SVF_abc",Arial,sans-serif', () => null)).toEqual({ ascent: 0.8, descent: 0.2 });
  });
});

describe("the metrics table", () => {
  // Needs the built page's fonts and the built MICR font: a font update must regenerate it.
  const built = existsSync("dist/fonts") && existsSync("build/micr/PennaloftMICR.ttf");
  it.runIf(built)("is what scripts/face-metrics.py reads from the fonts the page ships", () => {
    const fresh = execFileSync("/usr/bin/python3", ["scripts/face-metrics.py", "--print"], { encoding: "utf8" });
    expect(readFileSync("page/compose/face-metrics.ts", "utf8")).toBe(fresh);
  });
});
