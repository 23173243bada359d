// Settings: the file store's copies, each with its date and "Restore this copy". Only inside
// the desktop host, which keeps them; the restore asks the import question like a backup.
import { fmtMoment } from "../state/arith";
import { byId } from "../shell/dom";
import { hasHost, invoke } from "../shell/host";
import { restoreBackupText } from "./backup";

interface CopyInfo {
  number: number;
  modified: number;
}

function isCopyList(value: unknown): value is CopyInfo[] {
  return (
    Array.isArray(value) &&
    value.every(
      (item) =>
        typeof item === "object" &&
        item !== null &&
        typeof (item as CopyInfo).number === "number" &&
        typeof (item as CopyInfo).modified === "number",
    )
  );
}

async function restoreCopy(number: number): Promise<void> {
  let text: unknown;
  try {
    text = await invoke("store_copy", { number });
  } catch (error) {
    window.alert(`Pennaloft couldn't read that copy. ${String(error)}`);
    return;
  }
  if (typeof text === "string") await restoreBackupText(text, "copy");
  void renderCopies();
}

/** Lists the copies the host keeps now; nothing when the page runs without the host. */
export async function renderCopies(): Promise<void> {
  const list = byId<HTMLUListElement>("copyList");
  if (!hasHost()) return;
  let copies: unknown;
  try {
    copies = await invoke("store_copies");
  } catch {
    copies = [];
  }
  list.replaceChildren();
  if (!isCopyList(copies)) return;
  for (const copy of copies) {
    const item = document.createElement("li");
    const when = document.createElement("span");
    when.textContent = `Copy ${copy.number}: ${fmtMoment(new Date(copy.modified))}`;
    const button = document.createElement("button");
    button.type = "button";
    button.className = "ghost";
    button.textContent = "Restore this copy";
    button.dataset.copy = String(copy.number);
    button.addEventListener("click", () => void restoreCopy(copy.number));
    item.append(when, button);
    list.append(item);
  }
  list.hidden = copies.length === 0;
}

export function bindCopies(): void {
  document.querySelector('.tabs [data-tab="settings"]')?.addEventListener("click", () => void renderCopies());
}
