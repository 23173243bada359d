// What the Design tab decides, as data: how far a logo is reduced, where the business name goes
// when a logo arrives, a new extra text line, the font choice lists and a font file's name.
// DOM-free.
import { esc } from "../state/arith";
import { DEFAULT_LABELS, storedNumber } from "../state/doc";
import type { Account, FontEntry, TextLine } from "../state/types";
import { FONT_CHOICES } from "../compose/fonts";
import { fieldsFor, r2 } from "../compose/geometry";

/** The largest logo kept, in pixels: enough for a sharp print at the sizes a check carries. */
export const LOGO_MAX_WIDTH = 1200;
export const LOGO_MAX_HEIGHT = 500;

/** The pixel size an image is drawn at: never enlarged, the aspect ratio always kept. */
export function shrunkSize(width: number, height: number, maxW: number, maxH: number): { width: number; height: number } {
  const s = Math.min(1, maxW / width, maxH / height);
  return { width: Math.round(width * s), height: Math.round(height * s) };
}

/** On blank stock the business name prints at the check's left edge, where a new logo lands. */
export const NAME_CLEARANCE = 1.2;

/** Takes a new logo into the account; the business name moves clear of it on blank stock. */
export function takeLogo(a: Account, dataUrl: string): void {
  a.logo = dataUrl;
  a.printLogo = true;
  if (a.stock !== "blank") return;
  const company = fieldsFor(a).company;
  if (storedNumber(company.x) < NAME_CLEARANCE) company.x = r2(storedNumber(a.logoPos?.x) + NAME_CLEARANCE);
}

/** Check wording back to the defaults, in a record of the account's own. */
export function resetWording(a: Account): void {
  a.labels = { ...DEFAULT_LABELS };
}

/** A new extra text line; successive lines step down so they do not land on one another. */
export function newTextLine(a: Pick<Account, "labelFont" | "texts">, id: string): TextLine {
  const n = Array.isArray(a.texts) ? a.texts.length : 0;
  return {
    id,
    text: "Your text here",
    font: a.labelFont || "Public Sans",
    size: 9,
    color: "#000000",
    bold: false,
    italic: false,
    align: "left",
    anchor: "check",
    x: 2.6,
    y: r2(0.95 + 0.2 * (n % 5)),
  };
}

/** The stored choice that names a user's font file. */
export function customChoice(id: string): string {
  return `custom:${id}`;
}

/** A font select's options: the standard fonts, then the user's files; `selected` marks one. */
export function fontOptions(fonts: readonly Pick<FontEntry, "id" | "name">[], selected?: string): string {
  const option = (value: string, text: string) =>
    `<option value="${esc(value)}"${value === selected ? " selected" : ""}>${esc(text)}</option>`;
  return [
    ...FONT_CHOICES.map((f) => option(f.name, f.name)),
    ...fonts.map((f) => option(customChoice(String(f.id)), `${String(f.name)} (your font)`)),
  ].join("");
}

/** A font file's name without its final extension: "MyFont.Bold.ttf" is "MyFont.Bold". */
export function fontFileName(fileName: string): string {
  return fileName.replace(/\.[^.]+$/, "");
}

/**
 * Takes a font entry out of the document. Choices that named it keep their value: the sheet
 * prints them in its standard fallback, and the entry's own id is never reused.
 */
export function removeFontEntry(fonts: FontEntry[], id: string): FontEntry | null {
  const index = fonts.findIndex((f) => String(f.id) === id);
  if (index < 0) return null;
  return fonts.splice(index, 1)[0]!;
}
