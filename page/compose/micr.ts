// The MICR font the sheet's bank line is drawn with: the built-in one compiled at build time,
// or a font file of the user's, registered under one family name the sheet styles name first.
import { S } from "../state/store";

declare const __BUILTIN_MICR__: string;

/** The built-in font as a data URL; empty when the build had no compiled font. */
export const BUILTIN_MICR: string = typeof __BUILTIN_MICR__ === "string" ? __BUILTIN_MICR__ : "";

export const MICR_FAMILY = "SVMICR";

/**
 * Registers the MICR font in use. Faces are only ever added: the one added last wins, so
 * switching between a user font and the built-in one needs no removal.
 */
export async function registerMicr(): Promise<boolean> {
  if (typeof FontFace === "undefined" || !document.fonts) return false;
  const record = S.micrFont;
  const data = record && !record.builtin && record.data ? String(record.data) : BUILTIN_MICR;
  const face = new FontFace(MICR_FAMILY, `url("${data.replace(/["\\\n\r]/g, (c) => "\\" + c)}")`);
  await face.load();
  document.fonts.add(face);
  return true;
}
