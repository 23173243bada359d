// The header's word on saving: when the last change reached storage, that one is on its way,
// or, plainly, that it did not get there and why.
import { fmtDate, today } from "../state/arith";
import type { SaveState } from "../state/store";

export interface SaveStateText {
  text: string;
  /** Shown on hover: what to do about a failure, or the full time of the last save. */
  title: string;
  failed: boolean;
}

function clock(at: Date): string {
  return at.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit", second: "2-digit" });
}

export function saveStateText(state: SaveState): SaveStateText {
  switch (state.kind) {
    case "saving":
      return { text: "Saving…", title: "", failed: false };
    case "saved":
      return { text: `Saved at ${clock(state.at)}`, title: `Your last change was saved on ${fmtDate(today(state.at))} at ${clock(state.at)}.`, failed: false };
    case "failed": {
      const reason = state.reason.trim().replace(/([^.!?])$/, "$1.");
      return { text: `Not saved: ${reason} Use File > Export backup to keep a copy.`, title: "", failed: true };
    }
  }
}

export function showSaveState(state: SaveState): void {
  const element = document.getElementById("saveState");
  if (!element) return;
  const shown = saveStateText(state);
  // Saving follows every edit: announcing each one would talk over the user's typing. A failure
  // is announced at once; the time of the last save is there to be read.
  element.setAttribute("role", shown.failed ? "alert" : "status");
  element.setAttribute("aria-live", shown.failed ? "assertive" : "off");
  element.textContent = shown.text;
  element.title = shown.title;
  element.classList.toggle("failed", shown.failed);
}
