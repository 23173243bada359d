// Where the state document lives in memory and how it reaches storage. The page reads the one
// object `S`, and changes it only through `commit`: the change, and the slices it touched. The
// commit saves (gathered over a short moment, or at once for what must be durable first) and
// tells whoever listens which slices changed, so the page redraws exactly those.
import { firstRunDocument, normalize, sameId, usableDocument } from "./doc";
import type { Account, StateDoc } from "./types";

export const LS = "scrivane.v1";

/** Storage that holds the document's text; `write` throws or rejects when the store refuses. */
export interface Medium {
  read(): string | null;
  write(text: string): void | Promise<void>;
  /** Keeps unreadable stored text under another name; false when that is impossible. */
  keepAside?(text: string, stamp: string): boolean;
}

export const localMedium: Medium = {
  read: () => window.localStorage.getItem(LS),
  write: (text) => window.localStorage.setItem(LS, text),
  keepAside(text, stamp) {
    try {
      window.localStorage.setItem(`${LS}.unreadable-${stamp}`, text);
      return true;
    } catch {
      return false;
    }
  },
};

/**
 * What the store cannot settle itself and hands to the page: a save that storage refused (told
 * once, since every later keystroke would fail the same way) and unreadable stored text that
 * was kept aside under `name` before the first save replaced it.
 */
export interface StoreProblems {
  saveRefused(): void;
  keptAside(name: string): void;
}

let problems: StoreProblems = { saveRefused: () => undefined, keptAside: () => undefined };

/**
 * The parts of the document a change can touch. The render registry maps each to the redraws
 * that show it; a change names every slice it wrote, and nothing else.
 */
export type Slice =
  /** Replaced whole: start-up, a restored backup or copy. */
  | "document"
  /** The list of accounts, or which one is active. */
  | "accounts"
  /** An account's name or account number, which the pickers show. */
  | "identity"
  /** An account's next check number. */
  | "nextNo"
  /** An account's routing number. */
  | "routing"
  /** The check stock and format, which decide the controls the forms show. */
  | "format"
  /** Where the values sit on the check, the bank line's place among them. */
  | "fields"
  /** Anything else about how an account's check looks: wording, faces, sizes, offsets, MICR letters. */
  | "look"
  /** An account's logo and signature pictures. */
  | "images"
  /** An account's extra text lines. */
  | "texts"
  /** The faces the document carries: uploaded fonts and the MICR font. */
  | "fonts"
  /** The register: recorded, voided and reprinted checks, and their sent marks. */
  | "checks"
  | "payees"
  /** The checks waiting in a run. */
  | "run"
  /** This computer's preferences: the accepted terms, the tutorial. */
  | "prefs"
  /** The Positive Pay formats kept with each account. */
  | "ppTemplates";

/**
 * Slices whose change must be on disk before anything else happens: a recorded or voided check,
 * a run, a replaced document. Everything else is gathered with the changes around it.
 */
export const DURABLE: ReadonlySet<Slice> = new Set<Slice>(["document", "accounts", "checks", "run"]);

let committed: (touched: readonly Slice[]) => void = () => undefined;

/** The render registry's door: told after every commit which slices changed. */
export function onCommit(listener: (touched: readonly Slice[]) => void): void {
  committed = listener;
}

/**
 * The one way the page changes its document: `change` writes (and may return a result),
 * `touched` names the slices it wrote, or tells them from that result when only the change
 * knows (a binding row, a refused edit that wrote nothing). Redraws what was touched and saves, at once when a
 * durable slice is among them; `flushSave` waits for that write.
 */
export function commit<T>(change: (doc: StateDoc) => T, touched: readonly Slice[] | ((result: T) => readonly Slice[])): T {
  const result = change(S);
  return committedAs(result, typeof touched === "function" ? touched(result) : touched);
}

function committedAs<T>(result: T, touched: readonly Slice[]): T {
  // A change that wrote nothing (a refused value, an unknown control) has nothing to save or show.
  if (touched.length === 0) return result;
  let drawn = false;
  try {
    committed(touched);
    drawn = true;
  } finally {
    // A replaced document that cannot be drawn never reaches storage: its caller puts the
    // earlier one back. Any other change is saved even if a redraw broke, or it would be lost.
    if (drawn || !touched.includes("document")) {
      if (touched.some((slice) => DURABLE.has(slice))) void saveNow();
      else save();
    }
  }
  return result;
}

/** How the last change stands: the header shows it. */
export type SaveState =
  | { kind: "saved"; at: Date }
  | { kind: "saving" }
  | { kind: "failed"; reason: string };

let saveState: SaveState | null = null;
let saveStateHeard: (state: SaveState) => void = () => undefined;

export function onSaveState(listener: (state: SaveState) => void): void {
  saveStateHeard = listener;
  if (saveState) listener(saveState);
}

function tellSaveState(state: SaveState): void {
  saveState = state;
  saveStateHeard(state);
}

/** The reason a storage gave for refusing a write, as a sentence for the header. */
export function refusalReason(error: unknown): string {
  if (typeof error === "object" && error !== null && "message" in error && typeof error.message === "string" && error.message) {
    // A browser's own exceptions name the quota in their own words; say it plainly.
    if ("name" in error && error.name === "QuotaExceededError") return "This browser's storage is full.";
    return error.message;
  }
  if (typeof error === "string" && error) return error;
  return "The storage refused the write.";
}

export function onStoreProblems(handlers: StoreProblems): void {
  problems = handlers;
}

let medium: Medium = localMedium;
export let S: StateDoc = firstRunDocument();
let saveRefused = false;
/** Until the stored document is read, `S` is a stand-in that must never replace it. */
let loaded = false;
/** Stored text that could not be read as a document and has not been kept aside yet. */
let unreadable: string | null = null;
/** The text `load` read, kept until start-up has shown it. */
let storedText: string | null = null;

export function setMedium(next: Medium): void {
  medium = next;
}

/** Replaces the whole document: only start-up and backup import do this. */
export function setState(doc: StateDoc): void {
  S = doc;
}

export function A(): Account {
  return S.accounts.find((a) => sameId(a.id, S.activeId)) ?? S.accounts[0]!;
}

/** Turns stored text into a document, or null when it cannot be used. */
export function parseStored(text: string | null): { doc: StateDoc | null; unreadable: boolean } {
  if (text === null || text === "") return { doc: null, unreadable: false };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { doc: null, unreadable: true };
  }
  if (usableDocument(value)) return { doc: value, unreadable: false };
  // An empty object or an empty account list is an old first start; anything else that
  // cannot be shown is somebody's data gone wrong and is not ours to throw away.
  const empty =
    typeof value === "object" && value !== null && !Array.isArray(value) &&
    (!("accounts" in value) || (Array.isArray(value.accounts) && value.accounts.length === 0));
  return { doc: null, unreadable: !empty };
}

export function load(): StateDoc {
  let text: string | null = null;
  let readFailed = false;
  try {
    text = medium.read();
  } catch {
    readFailed = true;
  }
  const parsed = parseStored(text);
  unreadable = parsed.unreadable && text !== null ? text : null;
  if (readFailed) unreadable = null; // nothing was read, so nothing could be lost by a save
  storedText = text;
  try {
    S = normalize(parsed.doc ?? firstRunDocument());
  } catch {
    startOver();
  }
  loaded = true;
  return S;
}

/**
 * The stored document cannot be shown: the page starts from the first-run document (keeping
 * this computer's preferences), and the stored text is kept aside before the first save.
 */
export function startOver(): StateDoc {
  const prefs = S.prefs;
  if (storedText !== null && storedText !== "") unreadable = storedText;
  S = normalize(firstRunDocument());
  if (prefs) S.prefs = prefs;
  return S;
}

function timeStamp(): string {
  return new Date().toISOString().replace(/[:.]/g, "-");
}

/** Before the first save replaces unreadable text, it is kept under another name. */
function protectUnreadable(): boolean {
  if (unreadable === null) return true;
  const stamp = timeStamp();
  const kept = (medium.keepAside ?? localMedium.keepAside)!(unreadable, stamp);
  if (!kept) return false;
  unreadable = null;
  problems.keptAside(`${LS}.unreadable-${stamp}`);
  return true;
}

function refused(error?: unknown): void {
  tellSaveState({ kind: "failed", reason: refusalReason(error) });
  if (saveRefused) return;
  saveRefused = true;
  problems.saveRefused();
}

/**
 * Writes the document now; a promise when the medium answers later. Refusals are reported
 * here, so the promise never rejects.
 */
function writeDocument(): Promise<void> | undefined {
  if (!protectUnreadable()) {
    // Writing now would destroy the only copy of the user's earlier data.
    refused("The earlier data couldn't be kept aside, so it was not written over.");
    return undefined;
  }
  let pending: void | Promise<void>;
  try {
    pending = medium.write(JSON.stringify(S));
  } catch (error) {
    refused(error);
    return undefined;
  }
  if (!(pending && typeof pending.then === "function")) {
    tellSaveState({ kind: "saved", at: new Date() });
    return undefined;
  }
  return pending.then(() => {
    // A later change already waiting keeps the header at "saving".
    if (!dirty) tellSaveState({ kind: "saved", at: new Date() });
  }, refused);
}

// Saving is gathered off the keystroke path: serialising and writing a document of megabytes
// (images, years of checks) on every input event made typing wait for it. A change marks the
// document dirty; the write follows a quiet moment, and no later than MAX_WAIT_MS after the
// first unsaved change, one write at a time. What must not wait (a recorded check, an import,
// printing, the page being hidden or closed) calls `saveNow` or `flushSave`.
export const QUIET_MS = 300;
export const MAX_WAIT_MS = 2000;
let dirty = false;
let dirtySince = 0;
let timer: ReturnType<typeof setTimeout> | undefined;
let inFlight: Promise<void> | null = null;

function schedule(): void {
  // A write in progress schedules the next one when it ends.
  if (inFlight) return;
  const now = Date.now();
  if (timer !== undefined) clearTimeout(timer);
  const wait = Math.max(0, Math.min(QUIET_MS, dirtySince + MAX_WAIT_MS - now));
  timer = setTimeout(() => void flushSave(), wait);
}

/** Records a change of the document; it is written shortly, together with the changes around it. */
function save(): void {
  if (!loaded) return;
  storedText = null;
  if (!dirty) dirtySince = Date.now();
  if (!dirty && saveState?.kind !== "saving") tellSaveState({ kind: "saving" });
  dirty = true;
  schedule();
}

/** Writes any unsaved change now, after the write in progress; resolves once it is written or refused. */
export function flushSave(): Promise<void> {
  if (timer !== undefined) {
    clearTimeout(timer);
    timer = undefined;
  }
  if (inFlight) return inFlight.then(() => flushSave());
  if (!dirty) return Promise.resolve();
  dirty = false;
  const pending = writeDocument();
  if (!pending) return Promise.resolve();
  inFlight = pending.finally(() => {
    inFlight = null;
    if (dirty) schedule();
  });
  return inFlight;
}

/** A change that must reach storage at once: a recorded or voided check, an import, a deleted account. */
function saveNow(): Promise<void> {
  save();
  return flushSave();
}
