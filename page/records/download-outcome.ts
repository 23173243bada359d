// How a download ended, as the desktop program reports it, and what the page says of it. No DOM.

export type DownloadOutcome =
  | { kind: "written"; path: string }
  | { kind: "cancelled" }
  | { kind: "failed"; reason: string }
  /** A plain browser: the file went to its downloads, or not; the page cannot know. */
  | { kind: "unknown" };

/** The host's report of the download of file `name`, or null when it is another's or not a report. */
export function downloadOutcome(detail: unknown, name: string): DownloadOutcome | null {
  if (typeof detail !== "object" || detail === null) return null;
  const d = detail as Record<string, unknown>;
  if (d.name !== name) return null;
  if (d.outcome === "written" && typeof d.path === "string" && d.path) return { kind: "written", path: d.path };
  if (d.outcome === "cancelled") return { kind: "cancelled" };
  if (d.outcome === "failed") {
    const reason = typeof d.reason === "string" && d.reason.trim() ? d.reason.trim() : "The file could not be written.";
    return { kind: "failed", reason };
  }
  return null;
}

/** The last part of a path: the name the file was saved under. */
export function fileNameOf(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1) || path;
}

/** The footer's note on a file the user exported: written where, not written, or failed and why. */
export function exportNote(what: string, outcome: DownloadOutcome): { text: string; kind: "" | "ok" | "err" } {
  switch (outcome.kind) {
    case "written":
      return { text: `${what} was saved as ${outcome.path}.`, kind: "ok" };
    case "cancelled":
      return { text: `${what} was not saved.`, kind: "" };
    case "failed":
      return { text: `${what} couldn't be saved. ${outcome.reason}`, kind: "err" };
    case "unknown":
      return { text: "", kind: "" };
  }
}
