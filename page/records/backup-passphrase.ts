// The passphrase dialogs of encrypted backups, inside the desktop program only: the host seals
// and opens the file, so a plain browser offers no passphrase and can't open an encrypted backup.
// The fields are emptied as soon as their passphrase has gone to the host.
import { byId } from "../shell/dom";
import { invoke } from "../shell/host";
import { hostRefusal, passphraseHint, toBase64 } from "./backup-seal";

/** The same passphrase typed on another computer may come as other code points; NFC makes them one. */
function typed(input: HTMLInputElement): string {
  return input.value.normalize("NFC");
}

function showHint(): void {
  const first = byId<HTMLInputElement>("bkSealPass").value;
  const hint = passphraseHint(first);
  const element = byId("bkSealHint");
  element.textContent = hint.text;
  element.className = `hint ${hint.strength === "strong" || hint.strength === "fair" ? "ok" : "bad"}`;
  byId("btnBkSealExport").textContent = first === "" ? "Export without a passphrase" : "Export encrypted";
  byId("bkSealMsg").textContent = "";
}

/**
 * Asks for the export's passphrase, twice. Resolves with it (empty for a plain backup), or null
 * when the user cancels.
 */
export function askExportPassphrase(): Promise<string | null> {
  const dialog = byId<HTMLDialogElement>("bkSealDlg");
  const first = byId<HTMLInputElement>("bkSealPass");
  const again = byId<HTMLInputElement>("bkSealAgain");
  first.value = "";
  again.value = "";
  showHint();
  return new Promise((resolve) => {
    const finish = (answer: string | null) => {
      first.value = "";
      again.value = "";
      dialog.close();
      resolve(answer);
    };
    dialog.onsubmit = (event) => {
      event.preventDefault();
      if (first.value !== again.value) {
        byId("bkSealMsg").textContent = "The two passphrases aren't the same. Type the passphrase again in both fields.";
        again.focus();
        return;
      }
      finish(typed(first));
    };
    dialog.oncancel = (event) => {
      event.preventDefault();
      finish(null);
    };
    byId("btnBkSealCancel").onclick = () => finish(null);
    dialog.showModal();
    first.focus();
  });
}

/**
 * Asks for the passphrase of the encrypted backup in bytes and has the host open it. Resolves
 * with the backup's text, or null when the user cancels or the file can't be opened (after
 * saying why). A wrong passphrase is said in the dialog, which stays open for another try.
 */
export function openSealedBackup(bytes: Uint8Array): Promise<string | null> {
  const dialog = byId<HTMLDialogElement>("bkOpenDlg");
  const field = byId<HTMLInputElement>("bkOpenPass");
  const message = byId("bkOpenMsg");
  const button = byId<HTMLButtonElement>("btnBkOpen");
  const sealed = toBase64(bytes);
  field.value = "";
  message.textContent = "";
  return new Promise((resolve) => {
    const finish = (text: string | null) => {
      field.value = "";
      button.disabled = false;
      dialog.close();
      resolve(text);
    };
    dialog.onsubmit = async (event) => {
      event.preventDefault();
      if (button.disabled) return;
      if (field.value === "") {
        message.textContent = "Enter the backup's passphrase.";
        return;
      }
      const passphrase = typed(field);
      field.value = "";
      button.disabled = true;
      message.textContent = "";
      try {
        const text = await invoke("decrypt_backup", { document: sealed, passphrase });
        finish(typeof text === "string" ? text : null);
      } catch (error) {
        const refusal = hostRefusal(error);
        button.disabled = false;
        if (refusal.code === "wrong_passphrase") {
          message.textContent = `${refusal.message} Nothing was imported.`;
          field.focus();
          return;
        }
        finish(null);
        window.alert(`Pennaloft couldn't open this backup, so nothing was imported. ${refusal.message}`);
      }
    };
    dialog.oncancel = (event) => {
      event.preventDefault();
      finish(null);
    };
    byId("btnBkOpenCancel").onclick = () => finish(null);
    field.oninput = () => (message.textContent = "");
    dialog.showModal();
    field.focus();
  });
}

export function bindBackupPassphrase(): void {
  byId("bkSealPass").addEventListener("input", showHint);
  byId("bkSealAgain").addEventListener("input", () => (byId("bkSealMsg").textContent = ""));
}
