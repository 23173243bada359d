// The desktop host's command interface, seen from the page. Inside the host the state document
// lives in a file with five earlier copies and room for 50 MB; in a plain browser the page keeps
// the web view's local storage, which refuses anything past 5 MiB.
import { flushSave, LS, setMedium, type Medium } from "../state/store";
import type { Question } from "./ask";
import { startedFromCopyNote } from "./start-note";

export type CommandName =
  | "store_dir"
  | "store_load"
  | "store_save"
  | "store_copies"
  | "store_copy"
  | "export_backup"
  | "import_backup"
  | "decrypt_backup"
  | "open_payments"
  | "print_title"
  | "measure_photo"
  | "ask_question"
  | "show_about";

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface Loaded {
  path: string;
  document: string | null;
}

/**
 * A command the host refused or could not carry out. The page decides on `code`, which stays the
 * same from version to version (`changed_on_disk`, `no_space`, `too_large`, `not_a_backup`, …);
 * people read `message`.
 */
export class HostError {
  constructor(readonly code: string, readonly message: string) {}

  toString(): string {
    return this.message;
  }
}

/**
 * The host answers a failed command with `{"code": …, "message": …}` as the error's text; any
 * other text (a refusal from the web view itself) is a message without a code.
 */
export function hostError(text: string): HostError {
  if (text.startsWith("{")) {
    try {
      const value: unknown = JSON.parse(text);
      if (typeof value === "object" && value !== null) {
        const { code, message } = value as Record<string, unknown>;
        if (typeof code === "string" && typeof message === "string") return new HostError(code, message);
      }
    } catch {
      // Not the host's form: shown as it came.
    }
  }
  return new HostError("unknown", text);
}

let offeredReload = false;
/** How a question is put to the user; the shell's question dialog, given at start-up (it asks
 * through this module, so it cannot be imported here). Until then nothing is asked. */
let ask: (question: Question) => Promise<boolean> = async () => false;

export function askWith(asker: (question: Question) => Promise<boolean>): void {
  ask = asker;
}

/**
 * Another window recorded something this window has not seen: reloading shows it, and saving
 * over it would lose it. Asked once; until the reload every save is refused the same way.
 */
async function changedElsewhere(): Promise<boolean> {
  if (offeredReload) return false;
  offeredReload = true;
  const reload = await ask({
    title: "Reload to see the changes made in another window?",
    body: [
      "Your checks and accounts were changed in another Pennaloft window since this one opened them.",
      "This window's latest change was not saved, so nothing was written over them.",
    ],
    confirm: "Reload",
  });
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
 * Inside the desktop program, texts written for a browser's print window and fonts give way to
 * what holds there (`data-desktop-text`): the host sets paper, margins and scale itself.
 */
export function useDesktopTexts(): void {
  if (!hasHost()) return;
  for (const element of document.querySelectorAll<HTMLElement>("[data-desktop-text]")) {
    element.textContent = element.dataset.desktopText ?? element.textContent;
  }
}

/** Calls a host command. Resolves with its JSON value; rejects with a `HostError`. */
export async function invoke(name: CommandName, args: Record<string, unknown> = {}): Promise<unknown> {
  const handler = messageHandler();
  if (!handler) throw new HostError("no_host", "Pennaloft's desktop program is not running this page.");
  try {
    return await handler.postMessage({ cmd: name, args });
  } catch (error) {
    throw hostError(error instanceof Error ? error.message : String(error));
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
  const note = startedFromCopyNote(loaded);
  if (note) window.alert(note);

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
        if (error instanceof HostError && error.code === "changed_on_disk" && (await changedElsewhere())) return;
        throw error;
      }
    },
  };
  setMedium(fileMedium);
  // Changes are gathered before they are written; the host calls this before it closes the
  // window and waits (with a time limit) for the promise, so the last keystrokes are not lost.
  (window as unknown as { pennaloftFlush?: () => Promise<void> }).pennaloftFlush = flushSave;
}
