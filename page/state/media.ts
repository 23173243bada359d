// Images and font files a document holds as data URLs. A backup or a copy whose base64 was
// damaged (cut, or changed by hand or on a disk) would load an image or font the page can't
// decode: it would print as nothing where the user expects their signature or logo. What
// doesn't decode is left out, and the user is told what. Pure: the browser's own base64 decoder
// (atob, the forgiving decoder data URLs go through) does the decoding.
import type { StateDoc } from "./types";
import { builtinMicrRecord } from "./doc";
import { isRecord } from "./clean";

/** Whether the data URL's bytes can be read: its base64 decodes to at least one byte. */
export function dataUrlDecodes(url: unknown): boolean {
  if (typeof url !== "string") return false;
  const comma = url.indexOf(",");
  if (comma < 0) return false;
  const body = url.slice(comma + 1);
  if (!/;base64$/i.test(url.slice(0, comma))) return body.length > 0;
  let payload: string;
  try {
    payload = decodeURIComponent(body);
  } catch {
    return false;
  }
  try {
    return atob(payload).length > 0;
  } catch {
    return false;
  }
}

function named(value: unknown, fallback: string): string {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : fallback;
}

/**
 * Leaves out of a normalised document every image and font file that doesn't decode. Returns
 * what went, as the user knows each: "the signature of Harbor Studio", "the font file Brand Serif".
 */
export function dropDamagedMedia(doc: StateDoc): string[] {
  const dropped: string[] = [];
  for (const account of doc.accounts) {
    const name = named(account.name, "an unnamed account");
    for (const [key, label] of [["logo", "logo"], ["signature", "signature"]] as const) {
      const value = account[key];
      if (value !== null && value !== undefined && !dataUrlDecodes(value)) {
        account[key] = null;
        dropped.push(`the ${label} of ${name}`);
      }
    }
  }
  doc.fonts = doc.fonts.filter((font) => {
    if (dataUrlDecodes(font.data)) return true;
    dropped.push(`the font file ${named(font.name, "without a name")}`);
    return false;
  });
  if (isRecord(doc.micrFont) && "data" in doc.micrFont && !dataUrlDecodes(doc.micrFont.data)) {
    dropped.push(`the MICR font ${named(doc.micrFont.name, "without a name")}`);
    doc.micrFont = builtinMicrRecord() as StateDoc["micrFont"];
  }
  return dropped;
}

/** The sentence that tells the user what was left out, or "" when nothing was. */
export function droppedMediaNote(dropped: readonly string[]): string {
  if (dropped.length === 0) return "";
  return `Some of its images or fonts were damaged and couldn't be read, so they were left out: ${dropped.join(", ")}.`;
}
