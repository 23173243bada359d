// Backup export and import on the page: the File menu's and the Register's buttons.
import { today } from "../state/arith";
import { flushSave, S, saveNow, setState } from "../state/store";
import { byId } from "../shell/dom";
import { documentReplaced } from "../shell/render";
import { backupFileName, backupText, decodeBackup, importedDocument, NOT_A_BACKUP } from "./backup-file";
import { download } from "./download";

export function exportBackup(): void {
  void flushSave();
  download(backupFileName(today()), backupText(S), "application/json");
}

async function importFile(file: File): Promise<void> {
  let text: string;
  try {
    text = decodeBackup(new Uint8Array(await file.arrayBuffer()));
  } catch {
    return;
  }
  restoreBackupText(text);
}

/** Replaces the document with a backup's text, after the import question; a copy of the file store restores the same way. */
export function restoreBackupText(text: string): void {
  const doc = importedDocument(text, S.prefs);
  if (!doc) {
    window.alert(NOT_A_BACKUP);
    return;
  }
  if (!window.confirm("Replace everything in Pennaloft with this backup?")) return;
  const previous = S;
  setState(doc);
  try {
    documentReplaced();
  } catch {
    // Shown before it is saved: a document the page cannot draw never replaces the stored one.
    setState(previous);
    documentReplaced();
    window.alert(NOT_A_BACKUP);
    return;
  }
  void saveNow();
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
