// The one road to paper: the sheet (or the sheets of one job, a page each) goes into the print
// root, the web view prints, and the caller's next step runs once, whether the user printed or
// cancelled.
import { flushSave } from "../state/store";
import { hasHost, invoke } from "../shell/host";
import { facesSettled } from "./micr";

export const PRINT_FALLBACK_MS = 400;
/** How long the page waits for the desktop program to say how a print ended. */
const HOST_REPORT_MS = 10_000;

/**
 * How a print ended. The desktop program reports it; a plain browser cannot know, so there it
 * is "unknown" and the user is asked.
 */
export type PrintOutcome = "printed" | "cancelled" | "failed" | "unknown";

let reported: PrintOutcome | null = null;
let awaiting: (() => void) | null = null;
const lateFailures: Array<() => void> = [];
let listening = false;

function listenForReports(): void {
  if (listening) return;
  listening = true;
  window.addEventListener("pennaloft-print", (e) => {
    const detail = (e as CustomEvent<unknown>).detail;
    const outcome: PrintOutcome = detail === "printed" || detail === "cancelled" || detail === "failed" ? detail : "unknown";
    // A job can fail after its dialog said Print: whoever took it as printed hears of it.
    if (outcome === "failed" && reported === "printed" && !awaiting) for (const heard of lateFailures) heard();
    reported = outcome;
    const deliver = awaiting;
    awaiting = null;
    deliver?.();
  });
}

/** Called when a print already taken as printed fails afterwards. */
export function onLatePrintFailure(heard: () => void): void {
  lateFailures.push(heard);
}

/** The print's name for the checks it holds: "check-1001", or "checks-1001-1004" for a run. */
export function checksJobName(numbers: readonly string[]): string {
  const first = numbers[0] ?? "";
  const last = numbers[numbers.length - 1] ?? "";
  return numbers.length > 1 ? `checks-${first}-${last}` : `check-${first}`;
}

export const ALIGNMENT_JOB_NAME = "alignment-test";

/**
 * Tells the desktop program what is about to print, so that its "Print to File" proposes a PDF
 * of that name; the answer comes before the print starts. A plain browser is told nothing, and a
 * refusal costs only the name.
 */
async function titleForHost(jobName: string): Promise<void> {
  if (!hasHost()) return;
  await invoke("print_title", { title: jobName }).catch(() => undefined);
}

/**
 * Prints the sheets. jobName names the print for the desktop program ("check-1001",
 * "alignment-test"): its "Print to File" proposes that name for the PDF.
 */
export function printSheet(
  sheets: HTMLElement | readonly HTMLElement[],
  jobName: string,
  after?: (outcome: PrintOutcome) => void,
): void {
  listenForReports();
  const root = document.getElementById("print-root");
  if (!root) return;
  const job = ([] as HTMLElement[]).concat(sheets);
  const sheet = job[0];
  if (!sheet) return;
  root.replaceChildren(...job);
  // What is about to be printed is on record before the print dialog takes the page.
  void flushSave();
  // Every face the sheets may use is in place, and laid out once so that the fonts they need
  // start loading, before the print takes its picture of the page. A font that fails to load
  // must not stop the print: it goes out in the fallback families.
  const fontsReady = facesSettled().then(() => {
    void root.offsetHeight;
    return document.fonts?.ready;
  });
  void fontsReady.catch(() => undefined).then(() => titleForHost(jobName)).then(() => {
    let done = false;
    let returned = false;
    let afterprintEarly = false;
    const finish = () => {
      if (done) return;
      if (!returned) {
        // Some engines fire afterprint inside print() itself; the caller's step waits for its return.
        afterprintEarly = true;
        return;
      }
      done = true;
      window.removeEventListener("afterprint", finish);
      // A later print may already have put its own sheet here; that one is not ours to take away.
      if (sheet.parentNode === root) root.replaceChildren();
      const deliver = () => after?.(reported ?? "unknown");
      if (reported !== null || !hasHost()) {
        deliver();
        return;
      }
      // The host's report is on its way: it is sent as the print dialog closes.
      awaiting = deliver;
      window.setTimeout(() => {
        if (awaiting !== deliver) return;
        awaiting = null;
        deliver();
      }, HOST_REPORT_MS);
    };
    window.addEventListener("afterprint", finish);
    reported = null;
    try {
      window.print();
    } finally {
      returned = true;
      if (afterprintEarly) finish();
      // In a web view whose print() returns only when its dialog has closed, no afterprint may come.
      window.setTimeout(finish, PRINT_FALLBACK_MS);
    }
  });
}
