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
/** Registers the document's MICR font, or `record` before it becomes the document's. */
export async function registerMicr(record = S.micrFont): Promise<boolean> {
  return addFace(MICR_FAMILY, record && !record.builtin && record.data ? String(record.data) : BUILTIN_MICR);
}

/**
 * The alignment sheet's printer scale line is always drawn with the built-in characters, whose
 * pitch is known to be exactly 1/8 in, whatever MICR font the user chose for the bank line.
 */
export const MICR_SCALE_FAMILY = "SVMICR-builtin";

export function registerScaleMicr(): Promise<boolean> {
  return addFace(MICR_SCALE_FAMILY, BUILTIN_MICR);
}

const facesInFlight = new Set<Promise<boolean>>();

/**
 * Settles once every face being added has been added or has failed. document.fonts.ready
 * cannot tell: a face joins the page only after its data has loaded, so a print that starts
 * meanwhile would set the bank line in a fallback font.
 */
export async function facesSettled(): Promise<void> {
  while (facesInFlight.size > 0) await Promise.allSettled([...facesInFlight]);
}

/** Loads a font from data and adds it to the page; false where the page cannot load fonts. */
export function addFace(family: string, data: string): Promise<boolean> {
  if (typeof FontFace === "undefined" || !document.fonts) return Promise.resolve(false);
  const adding = (async () => {
    const face = new FontFace(family, `url("${data.replace(/["\\\n\r]/g, (c) => "\\" + c)}")`);
    await face.load();
    document.fonts.add(face);
    return true;
  })();
  facesInFlight.add(adding);
  const done = () => facesInFlight.delete(adding);
  adding.then(done, done);
  return adding;
}
