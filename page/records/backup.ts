// Backup export and import on the page: the File menu's and the Register's buttons.
import { today } from "../state/arith";
import { commit, flushSave, S, setState } from "../state/store";
import { byId } from "../shell/dom";
import { documentReplaced } from "../shell/render";
import { ask } from "../shell/ask";
import { hasHost } from "../shell/host";
import { backupFileName, backupText, decodeBackup, importedDocument, NOT_A_BACKUP, replaceQuestion } from "./backup-file";
import { download, showFileNote } from "./download";

export function exportBackup(): void {
  void flushSave();
  void download(backupFileName(today()), backupText(S), "application/json").then((outcome) => showFileNote("The backup", outcome));
}

async function importFile(file: File): Promise<void> {
  let text: string;
  try {
    text = decodeBackup(new Uint8Array(await file.arrayBuffer()));
  } catch {
    return;
  }
  await restoreBackupText(text, "backup");
}

/**
 * Replaces the document with a backup's text, after a question that shows both sides; a copy of
 * the file store restores the same way.
 */
export async function restoreBackupText(text: string, what: "backup" | "copy"): Promise<void> {
  const doc = importedDocument(text, S.prefs);
  if (!doc) {
    window.alert(NOT_A_BACKUP);
    return;
  }
  if (!(await ask({ ...replaceQuestion(S, doc, what, hasHost()), destructive: true }))) return;
  const previous = S;
  try {
    commit(() => setState(doc), ["document"]);
  } catch {
    // Shown before it is saved: a document the page cannot draw never replaces the stored one.
    setState(previous);
    documentReplaced();
    window.alert(NOT_A_BACKUP);
    return;
  }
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
