// Backup export and import on the page: the File menu's and the Register's buttons.
import { today } from "../state/arith";
import { dropDamagedMedia, droppedMediaNote } from "../state/media";
import { flushSave, S, saveNow, setState } from "../state/store";
import { byId } from "../shell/dom";
import { hasHost, invoke } from "../shell/host";
import { documentReplaced } from "../shell/render";
import { backupFileName, backupText, decodeBackup, importedDocument, NOT_A_BACKUP } from "./backup-file";
import { askExportPassphrase, bindBackupPassphrase, openSealedBackup } from "./backup-passphrase";
import { hostRefusal, isSealedBackup, SEALED_IN_BROWSER } from "./backup-seal";
import { download } from "./download";

/** Inside the desktop program the backup may be encrypted: the host seals it and asks where it goes. */
export async function exportBackup(): Promise<void> {
  void flushSave();
  const passphrase = hasHost() ? await askExportPassphrase() : "";
  if (passphrase === null) return;
  if (passphrase === "") {
    download(backupFileName(today()), backupText(S), "application/json");
    return;
  }
  try {
    await invoke("export_backup", { document: backupText(S), passphrase });
  } catch (error) {
    window.alert(`Pennaloft couldn't export the backup. ${hostRefusal(error).message}`);
  }
}

async function importFile(file: File): Promise<void> {
  let text: string | null;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (isSealedBackup(bytes)) {
      if (!hasHost()) {
        window.alert(SEALED_IN_BROWSER);
        return;
      }
      text = await openSealedBackup(bytes);
    } else {
      text = decodeBackup(bytes);
    }
  } catch {
    return;
  }
  if (text !== null) restoreBackupText(text);
}

/** Replaces the document with a backup's text, after the import question; a copy of the file store restores the same way. */
export function restoreBackupText(text: string): void {
  const doc = importedDocument(text, S.prefs);
  if (!doc) {
    window.alert(NOT_A_BACKUP);
    return;
  }
  const leftOut = droppedMediaNote(dropDamagedMedia(doc));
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
  window.alert(leftOut ? `Backup restored. ${leftOut}` : "Backup restored.");
}

export function bindBackup(): void {
  const input = byId<HTMLInputElement>("restoreFile");
  bindBackupPassphrase();
  byId("btnBackup").addEventListener("click", () => void exportBackup());
  byId("btnRestore").addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    // Cleared at once, so picking the same file again runs the import again.
    input.value = "";
    if (file) void importFile(file);
  });
}
