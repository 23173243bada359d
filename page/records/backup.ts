// Backup export and import on the page: the File menu's and the Register's buttons.
import { today } from "../state/arith";
import { dropDamagedMedia, droppedMediaNote } from "../state/media";
import { commit, flushSave, S, setState } from "../state/store";
import { byId } from "../shell/dom";
import { hasHost, invoke } from "../shell/host";
import { documentReplaced } from "../shell/render";
import { ask } from "../shell/ask";
import { backupFileName, backupText, decodeBackup, importedDocument, NOT_A_BACKUP, replaceQuestion } from "./backup-file";
import { askExportPassphrase, bindBackupPassphrase, openSealedBackup } from "./backup-passphrase";
import { hostRefusal, isSealedBackup, SEALED_IN_BROWSER } from "./backup-seal";
import { download, showFileNote } from "./download";

/** Inside the desktop program the backup may be encrypted: the host seals it and asks where it goes. */
export async function exportBackup(): Promise<void> {
  void flushSave();
  const passphrase = hasHost() ? await askExportPassphrase() : "";
  if (passphrase === null) return;
  if (passphrase === "") {
    void download(backupFileName(today()), backupText(S), "application/json").then((outcome) => showFileNote("The backup", outcome));
    return;
  }
  try {
    // The host's own Save dialog: it answers with the file written, or nothing when cancelled.
    const path = await invoke("export_backup", { document: backupText(S), passphrase });
    showFileNote("The encrypted backup", typeof path === "string" && path ? { kind: "written", path } : { kind: "cancelled" });
  } catch (error) {
    showFileNote("The encrypted backup", { kind: "failed", reason: hostRefusal(error).message });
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
  if (text !== null) await restoreBackupText(text, "backup");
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
  const leftOut = droppedMediaNote(dropDamagedMedia(doc));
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
