// The backup file: the whole state document as readable JSON, and what an imported file must be
// before it may replace the document. Pure; backup.ts runs the export and import on the page.
import { fmtDate } from "../state/arith";
import { normalize, usableDocument } from "../state/doc";
import type { StateDoc } from "../state/types";

export const NOT_A_BACKUP = "That file isn't a Pennaloft backup.";

export function backupFileName(date: string): string {
  return `pennaloft-backup_${date}.json`;
}

/** One space of indentation per level, so the file can be read and compared by a person. */
export function backupText(doc: StateDoc): string {
  return JSON.stringify(doc, null, 1);
}

/** UTF-8, or UTF-16 when the file starts with its byte order mark; the mark itself goes. */
export function decodeBackup(bytes: Uint8Array): string {
  const [b0, b1] = bytes;
  const encoding = b0 === 0xff && b1 === 0xfe ? "utf-16le" : b0 === 0xfe && b1 === 0xff ? "utf-16be" : "utf-8";
  return new TextDecoder(encoding).decode(bytes);
}

/**
 * The document a backup's text holds, with this computer's preferences, normalised; null when
 * the text is not a backup the page could show.
 */
export function importedDocument(text: string, prefs: StateDoc["prefs"]): StateDoc | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!usableDocument(value)) return null;
  const doc = value;
  if (prefs === undefined) delete doc.prefs;
  else doc.prefs = prefs;
  try {
    return normalize(doc);
  } catch {
    return null;
  }
}

/** What one side of a replacement holds, as the question before it shows it. */
export function documentSummary(doc: Pick<StateDoc, "accounts" | "checks">): string {
  const accounts = doc.accounts.map((a) => String(a.name ?? "").trim() || "(no name)");
  const accountPart = `${accounts.length === 1 ? "1 account" : `${accounts.length} accounts`} (${accounts.join(", ")})`;
  const checks = doc.checks.length;
  if (checks === 0) return `${accountPart} and no recorded checks`;
  // The newest by date, then by number among the checks of that day.
  const newest = [...doc.checks].sort((x, y) =>
    String(y.date ?? "").localeCompare(String(x.date ?? "")) || Number(y.no) - Number(x.no))[0]!;
  return `${accountPart}, ${checks === 1 ? "1 recorded check" : `${checks} recorded checks`}, the newest check ${String(newest.no ?? "")} dated ${fmtDate(String(newest.date ?? ""))}`;
}

export interface ReplaceQuestion {
  title: string;
  body: string[];
  confirm: string;
}

/**
 * The question before a backup or a copy replaces everything: what comes in, what goes, and how
 * to get back what goes. `copies` is whether the current data is kept among the file store's
 * copies (inside the desktop program) or not at all (a plain browser).
 */
export function replaceQuestion(current: StateDoc, incoming: StateDoc, what: "backup" | "copy", copies: boolean): ReplaceQuestion {
  return {
    title: `Replace everything in Pennaloft with this ${what}?`,
    body: [
      `This ${what} holds ${documentSummary(incoming)}.`,
      `It replaces what Pennaloft holds now: ${documentSummary(current)}.`,
      copies
        ? "What Pennaloft holds now is kept as Copy 1 under Settings, where Restore this copy brings it back."
        : "What Pennaloft holds now is not kept anywhere else: use File > Export backup first if you may need it.",
    ],
    confirm: "Replace Everything",
  };
}
