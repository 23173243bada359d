// The one road to paper: the sheet (or the sheets of one job, a page each) goes into the print
// root, the web view prints, and the caller's next step runs once, whether the user printed or
// cancelled.
import { flushSave } from "../state/store";

export const PRINT_FALLBACK_MS = 400;

export function printSheet(sheets: HTMLElement | readonly HTMLElement[], after?: () => void): void {
  const root = document.getElementById("print-root");
  if (!root) return;
  const job = ([] as HTMLElement[]).concat(sheets);
  const sheet = job[0];
  if (!sheet) return;
  root.replaceChildren(...job);
  // What is about to be printed is on record before the print dialog takes the page.
  void flushSave();
  const fontsReady: Promise<unknown> = document.fonts ? document.fonts.ready : Promise.resolve();
  // A font that fails to load must not stop the print: it goes out in the fallback families.
  void fontsReady.catch(() => undefined).then(() => {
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
      after?.();
    };
    window.addEventListener("afterprint", finish);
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
