// The backup file: the whole state document as readable JSON, and its import after a question.
import { today } from "../state/arith";
import { normalize, usableDocument } from "../state/doc";
import { S, save, setState } from "../state/store";
import type { StateDoc } from "../state/types";
import { registerMicr } from "../compose/micr";
import { registerFonts } from "../editors/design";
import { renderAll } from "../shell/frame";
import { byId } from "../shell/dom";
import { download } from "./download";
import { renderPreview } from "./preview";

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

export function exportBackup(): void {
  download(backupFileName(today()), backupText(S), "application/json");
}

async function importFile(file: File): Promise<void> {
  let text: string;
  try {
    text = decodeBackup(new Uint8Array(await file.arrayBuffer()));
  } catch {
    return;
  }
  const doc = importedDocument(text, S.prefs);
  if (!doc) {
    window.alert(NOT_A_BACKUP);
    return;
  }
  if (!window.confirm("Replace everything in Pennaloft with this backup?")) return;
  setState(doc);
  save();
  registerMicr().catch(() => undefined);
  void registerFonts().then(() => renderPreview());
  renderAll();
  window.alert("Backup restored.");
}

export function bindBackup(): void {
  const input = byId<HTMLInputElement>("restoreFile");
  byId("btnBackup").addEventListener("click", exportBackup);
  byId("btnRestore").addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    // Cleared at once, so picking the same file again runs the import again.
    input.value = "";
    if (file) void importFile(file);
  });
}
