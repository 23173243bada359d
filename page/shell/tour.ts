// The guided tour: nine steps through the tabs, a card that floats over the page and a highlight
// on the element each step is about. The terms start it after their first acceptance, start-up
// when it is switched on, and the Tutorial button at any time.
import { commit } from "../state/store";
import { byId, showTab } from "./dom";
import { prefs } from "./prefs";
import { hasHost } from "./host";

interface TourStep {
  tab?: "accounts" | "write" | "layout" | "design" | "register";
  target?: string;
  title: string;
  body: string;
  /** Where the desktop program does what a browser leaves to the user, the step says so. */
  desktopBody?: string;
}

export const TUT: readonly TourStep[] = [
  {
    title: "Welcome to Pennaloft",
    body: "This quick tour shows you how to set up your account, line up your checks and print. It takes about a minute. You can reopen it any time from the Tutorial button at the top.",
  },
  {
    tab: "accounts", target: "#tab-accounts .panel", title: "Add your business and bank",
    body: "Enter your business name and address, bank name, routing number and account number. If you write checks for more than one business, use Add account for each one.",
  },
  {
    tab: "write", target: '#tab-write form label:has([data-a="layout"])', title: "Pick your check format",
    body: "Choose the layout that matches the checks you bought, like Business voucher with the check on top (the most common, 7200 style), 3 per page, or personal wallet checks.",
  },
  {
    tab: "write", target: '#tab-write form label:has([data-a="stock"])', title: "Tell it what's already on your paper",
    body: "Blank check paper means Pennaloft prints everything, including your bank details and the bank line at the bottom. Pre-printed means your bank info and check numbers are already on the paper.",
  },
  {
    tab: "layout", target: "#btnTest", title: "Line it up once",
    body: "Print the alignment test on plain paper, lay it over one of your checks and hold both up to a window. If something is off, use the shift settings or drag items on the preview. You only do this once per format.",
  },
  {
    tab: "design", target: "#tab-design .write-grid > div > .panel", title: "Make it yours",
    body: 'Add your logo, change the wording on the check, add lines like "Void after 90 days," and pick fonts. Drag anything on the preview to move it, or double-click it to edit.',
  },
  {
    tab: "write", target: "#btnPrint", title: "Write and print",
    body: "Fill in the payee, amount and memo, then click Print check or press Ctrl+P. In the print window choose Margins: None and Scale: 100%, and turn off headers and footers. After printing, confirm it came out right and it goes into your register.",
    desktopBody: "Fill in the payee, amount and memo, then click Print check or press Ctrl+P. Pennaloft sets the paper, margins and scale itself: in the print window, choose your printer and print. After printing, confirm it came out right and it goes into your register.",
  },
  {
    tab: "register", target: ".reg-tools", title: "Keep your records safe",
    body: "The Register lists every check you've printed. You can reprint, void, export to a spreadsheet, and download a backup. Your data stays on this computer, so download a backup now and then and keep it somewhere safe.",
  },
  {
    title: "You're ready",
    body: "Before printing real checks, print one test check and confirm with your bank that it's accepted. The terms and disclaimer are always available at the bottom of the page.",
  },
];

let step = 0;
let highlighted: Element | null = null;

const card = () => byId("tutCard");

/** The first element a selector finds; a selector the web view cannot read finds nothing. */
function find(selector: string): Element | null {
  try {
    return document.querySelector(selector);
  } catch {
    return null;
  }
}

export function tutClear(): void {
  highlighted?.classList.remove("tut-hl");
  highlighted = null;
}

export function tutShow(): void {
  tutClear();
  const s = TUT[step]!;
  if (s.tab && !document.querySelector(`.tabs [data-tab="${s.tab}"].on`)) showTab(s.tab);
  const target = s.target ? find(s.target) : null;
  if (target) {
    target.classList.add("tut-hl");
    highlighted = target;
    target.scrollIntoView({ block: "center", behavior: "smooth" });
  }
  byId("tutStep").textContent = `Step ${step + 1} of ${TUT.length}`;
  byId("tutTitle").textContent = s.title;
  byId("tutBody").textContent = hasHost() ? s.desktopBody ?? s.body : s.body;
  byId("tutDots").replaceChildren(
    ...TUT.map((_, i) => {
      const dot = document.createElement("span");
      if (i === step) dot.className = "on";
      return dot;
    }),
  );
  byId("tutBack").hidden = step === 0;
  byId("tutNext").textContent = step === 0 ? "Start tour" : step === TUT.length - 1 ? "Finish" : "Next";
}

/** Where the focus was when the tour began: it goes back there when the tour ends. */
let focusBefore: HTMLElement | null = null;

export function startTutorial(): void {
  step = 0;
  const active = document.activeElement;
  focusBefore = active instanceof HTMLElement && active !== document.body ? active : null;
  byId<HTMLInputElement>("tutNoShow").checked = prefs().showTutorial === false;
  card().hidden = false;
  tutShow();
  byId("tutNext").focus();
}

export function endTutorial(): void {
  tutClear();
  card().hidden = true;
  showTab("write");
  window.scrollTo({ top: 0, behavior: "smooth" });
  const back = focusBefore;
  focusBefore = null;
  if (back?.isConnected && back.getClientRects().length) back.focus();
}

export function bindTour(): void {
  byId("btnTutorial").addEventListener("click", startTutorial);
  byId("tutNext").addEventListener("click", () => {
    if (step < TUT.length - 1) {
      step++;
      tutShow();
    } else {
      endTutorial();
    }
  });
  byId("tutBack").addEventListener("click", () => {
    if (step === 0) return;
    step--;
    tutShow();
  });
  byId<HTMLInputElement>("tutNoShow").addEventListener("change", (e) => {
    const show = !(e.target as HTMLInputElement).checked;
    commit(() => {
      prefs().showTutorial = show;
    }, ["prefs"]);
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !card().hidden) endTutorial();
  });
}
