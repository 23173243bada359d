// Where the state document lives in memory and how it reaches storage. The page works on the
// one object `S`; every change is written whole at once.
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

function refused(): void {
  if (saveRefused) return;
  saveRefused = true;
  problems.saveRefused();
}

export function save(): void {
  if (!loaded) return;
  storedText = null;
  if (!protectUnreadable()) {
    // Writing now would destroy the only copy of the user's earlier data.
    refused();
    return;
  }
  let pending: void | Promise<void>;
  try {
    pending = medium.write(JSON.stringify(S));
  } catch {
    refused();
    return;
  }
  if (pending && typeof pending.then === "function") pending.catch(refused);
}
