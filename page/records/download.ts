// Hands a text to the web view as a file download, and tells how it ended. Inside the desktop
// program the host reports each download (the file written, with its final name; the save
// dialog cancelled; a failure and why), so nothing is said to be saved that is not on disk; a
// plain browser gives the file to its own downloads and cannot say.
import { hasHost } from "../shell/host";
import { statusLine } from "../shell/dom";
import { downloadOutcome, exportNote, type DownloadOutcome } from "./download-outcome";

/** Long enough for the web view to have started reading the file before its URL goes. */
export const RELEASE_MS = 1500;

function reported(name: string): Promise<DownloadOutcome> {
  return new Promise((resolve) => {
    const heard = (e: Event) => {
      const outcome = downloadOutcome((e as CustomEvent<unknown>).detail, name);
      if (!outcome) return;
      window.removeEventListener("pennaloft-download", heard);
      resolve(outcome);
    };
    window.addEventListener("pennaloft-download", heard);
  });
}

export function download(name: string, text: string, type: string): Promise<DownloadOutcome> {
  // Listening before the click: the host may answer as soon as the download starts.
  const outcome: Promise<DownloadOutcome> = hasHost() ? reported(name) : Promise.resolve({ kind: "unknown" });
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_MS);
  return outcome;
}

/** Says in the footer, whatever tab is open, where an exported file went or that it did not. */
export function showFileNote(what: string, outcome: DownloadOutcome): void {
  const note = exportNote(what, outcome);
  const line = document.getElementById("fileNote");
  if (line) statusLine(line, note.text, note.kind);
}
