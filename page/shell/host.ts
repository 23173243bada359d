// The desktop host's command interface, seen from the page. Inside the host the state document
// lives in a file with five earlier copies and room for 50 MB; in a plain browser the page keeps
// the web view's local storage, which refuses anything past 5 MiB.
import { flushSave, LS, setMedium, type Medium } from "../state/store";

export type CommandName =
  | "store_dir"
  | "store_load"
  | "store_save"
  | "store_copies"
  | "store_copy"
  | "export_backup"
  | "import_backup"
  | "print_title"
  | "measure_photo";

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface Loaded {
  path: string;
  document: string | null;
}

/** The host's refusal to save over data another window wrote since this one read it. */
export const CHANGED_ELSEWHERE = "Pennaloft didn't save because its data was changed elsewhere since this window read it.";

let offeredReload = false;

/**
 * Another window recorded something this window has not seen: reloading shows it, and saving
 * over it would lose it. Asked once; until the reload every save is refused the same way.
 */
function changedElsewhere(): boolean {
  if (offeredReload) return false;
  offeredReload = true;
  const reload = window.confirm(
    "Your checks and accounts were changed in another Pennaloft window since this one opened them. " +
      "Reload to see those changes? This window's latest change was not saved, so nothing was written over them.",
  );
  if (reload) window.location.reload();
  return reload;
}

/** The host's handler of that name: "pennaloft" takes commands, "pennaloftReady" the ready call. */
function messageHandler(name = "pennaloft"): MessageHandler | null {
  const page = window as unknown as { webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> } };
  return page.webkit?.messageHandlers?.[name] ?? null;
}

/**
 * Tells the host that the frame is filled in, so that it shows its window with the page in it
 * rather than an empty one. The window is hidden until then, and a hidden page is not painted:
 * the layout is done now so that the first frame after the window appears is only a paint.
 */
export function frameReady(): void {
  void document.body.getBoundingClientRect();
  void messageHandler("pennaloftReady")?.postMessage(null);
}

/** True when the page runs inside the desktop host. */
export function hasHost(): boolean {
  return messageHandler() !== null;
}

/**
 * Calls a host command. Resolves with its JSON value; rejects with the host's error text as a
 * string.
 */
export async function invoke(name: CommandName, args: Record<string, unknown> = {}): Promise<unknown> {
  const handler = messageHandler();
  if (!handler) throw "Pennaloft's desktop program is not running this page.";
  try {
    return await handler.postMessage({ cmd: name, args });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
}

function isLoaded(value: unknown): value is Loaded {
  if (typeof value !== "object" || value === null) return false;
  const { path, document } = value as Record<string, unknown>;
  return typeof path === "string" && (document === null || typeof document === "string");
}

function showDataFolder(): void {
  invoke("store_dir").then(
    (path) => {
      const element = document.getElementById("dataDir");
      if (element && typeof path === "string") element.textContent = path;
    },
    () => {
      // The fixed text stays; the folder is only shown, never needed.
    },
  );
}

/** Puts the host's file store behind the page's storage when the page runs inside the host. */
export async function prepareStorage(): Promise<void> {
  if (!hasHost()) return;
  showDataFolder();

  let loaded: unknown;
  try {
    loaded = await invoke("store_load");
  } catch (error) {
    // Saving over a file that could not be read might lose it; local storage carries on and
    // the file stays as it is until it can be read again.
    window.alert(
      `Pennaloft couldn't read its data file, so it is keeping your changes in this computer's browser storage for now. ${String(error)}`,
    );
    return;
  }
  if (!isLoaded(loaded)) return;

  // A first start of this version finds the file store empty: what the page kept in local
  // storage before moves over with the first save.
  let text = loaded.document;
  if (text === null) {
    try {
      text = window.localStorage.getItem(LS);
    } catch {
      text = null;
    }
  }

  const fileMedium: Medium = {
    read: () => text,
    write: async (next) => {
      try {
        await invoke("store_save", { document: next });
      } catch (error) {
        if (error === CHANGED_ELSEWHERE && changedElsewhere()) return;
        throw error;
      }
    },
  };
  setMedium(fileMedium);
  // Changes are gathered before they are written; the host calls this before it closes the
  // window and waits (with a time limit) for the promise, so the last keystrokes are not lost.
  (window as unknown as { pennaloftFlush?: () => Promise<void> }).pennaloftFlush = flushSave;
}
