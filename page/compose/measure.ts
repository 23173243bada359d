// Text widths and face heights as the sheet will set them, taken from a canvas in the same fonts.
// The sheet's web fonts are loaded before a print goes out and the preview is redrawn once they
// are, so what the canvas measures is what the paper gets.
import type { FaceMeasure } from "./baseline";
import type { FontSpec, TextMeasure } from "./text-fit";

let context: CanvasRenderingContext2D | null | undefined;

function canvas(): CanvasRenderingContext2D | null {
  if (context === undefined) context = document.createElement("canvas").getContext("2d");
  return context;
}

export const measureText: TextMeasure = (text: string, font: FontSpec): number => {
  const c = canvas();
  if (!c) return 0;
  c.font = `${font.bold ? 700 : 400} ${font.pt}pt ${font.family}`;
  return c.measureText(text).width / 96;
};

/**
 * Ascent and descent of a face the page does not ship, in ems. Measured at 1000 px, so that a
 * browser rounding them to whole pixels costs a thousandth of an em at most.
 */
export const measureFace: FaceMeasure = (family: string) => {
  const c = canvas();
  if (!c) return null;
  c.font = `400 1000px ${family}`;
  const m = c.measureText("H");
  if (!(m.fontBoundingBoxAscent > 0)) return null;
  return { ascent: m.fontBoundingBoxAscent / 1000, descent: m.fontBoundingBoxDescent / 1000 };
};
