// Text widths as the sheet will set them, taken from a canvas in the same fonts. The sheet's web
// fonts are loaded before a print goes out and the preview is redrawn once they are, so what the
// canvas measures is what the paper gets.
import type { FontSpec, TextMeasure } from "./text-fit";

let context: CanvasRenderingContext2D | null | undefined;

export const measureText: TextMeasure = (text: string, font: FontSpec): number => {
  if (context === undefined) context = document.createElement("canvas").getContext("2d");
  if (!context) return 0;
  context.font = `${font.bold ? 700 : 400} ${font.pt}pt ${font.family}`;
  return context.measureText(text).width / 96;
};
