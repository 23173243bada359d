// The backup file: the whole state document as readable JSON, and what an imported file must be
// before it may replace the document. Pure; backup.ts runs the export and import on the page.
import { normalize, usableDocument } from "../state/doc";
import type { StateDoc } from "../state/types";

export const NOT_A_BACKUP = "That file isn't a Pennaloft backup.";

export function backupFileName(date: string): string {
  return `pennaloft-backup_${date}.json`;
}

/** One space of indentation per level, so the file can be read and compared by a person. */
export function backupText(doc: StateDoc): string {
  return JSON.stringify(doc, null, 1);
}

/** UTF-8, or UTF-16 when the file starts with its byte order mark; the mark itself goes. */
export function decodeBackup(bytes: Uint8Array): string {
  const [b0, b1] = bytes;
  const encoding = b0 === 0xff && b1 === 0xfe ? "utf-16le" : b0 === 0xfe && b1 === 0xff ? "utf-16be" : "utf-8";
  return new TextDecoder(encoding).decode(bytes);
}

/**
 * The document a backup's text holds, with this computer's preferences, normalised; null when
 * the text is not a backup the page could show.
 */
export function importedDocument(text: string, prefs: StateDoc["prefs"]): StateDoc | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!usableDocument(value)) return null;
  const doc = value;
  if (prefs === undefined) delete doc.prefs;
  else doc.prefs = prefs;
  try {
    return normalize(doc);
  } catch {
    return null;
  }
}
