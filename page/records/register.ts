// The register of recorded checks for the active account: search, total, the row actions
// (print again, edit, void or restore) and the CSV export.
import { esc, fmtDate, money, today } from "../state/arith";
import { ask, type Question } from "../shell/ask";
import { A, commit, S } from "../state/store";
import { sameId, storedNumber } from "../state/doc";
import type { CheckRecord } from "../state/types";
import { buildSheet } from "../compose/sheet";
import { checksJobName, printSheet } from "../compose/print";
import { byId, setText, showTab } from "../shell/dom";
import { printAllowed } from "../shell/terms";
import { byNumber, csvFileName, registerCsv } from "./csv";
import { download, showFileNote } from "./download";
import { msg } from "./form";
import { noteReprint } from "./ledger";
import { fillSlot, newSlot, spacer, type RowSlot } from "./register-rows";
import { haystack, searchChecks, searchQuery, type SearchResult } from "./register-search";

function searchText(): string {
  return searchQuery(byId<HTMLInputElement>("regSearch").value);
}

// The register is drawn in a window: only the rows that can be seen (and a margin around them)
// are in the page, so years of checks cost no more to show, search or scroll than a screenful.
// The sorted rows and their search texts are made once per render (a change of the checks, the
// account or the tab) and reused by every search keystroke and scroll. The rows of the window
// are kept and refilled, each cell written only when what it shows changed: new rows and new
// text are what the browser must style, shape and lay out again.

/**
 * Up to this many rows are all drawn; beyond it only a window of them. About a window's worth:
 * a search that finds a hundred checks would otherwise lay out a hundred rows per keystroke.
 */
const ALL_ROWS_UP_TO = 40;
const MARGIN_ROWS = 8;
/** A row's height before one has been measured, in CSS pixels. */
const ROW_GUESS_PX = 38;

interface RegisterView {
  /** The active account's checks, newest number first, and the text each one is searched by. */
  rows: CheckRecord[];
  haystacks: string[];
  /** The last search of `rows`, which the next keystroke may narrow. */
  found: SearchResult | undefined;
  /** The rows the search lets through, and their total without voids. */
  shown: CheckRecord[];
  total: number;
  /** The window of `shown` that is in the page, and the row height (measured once rows are shown). */
  from: number;
  to: number;
  rowHeight: number;
  measured: boolean;
}

let view: RegisterView = { rows: [], haystacks: [], found: undefined, shown: [], total: 0, from: 0, to: 0, rowHeight: ROW_GUESS_PX, measured: false };

/** The table's parts while it shows checks (not the empty message). */
interface DrawnTable {
  body: HTMLTableSectionElement;
  total: HTMLTableCellElement;
  above: HTMLTableRowElement;
  below: HTMLTableRowElement;
  slots: RowSlot[];
}

let drawn: DrawnTable | null = null;

function applySearch(q: string): void {
  const found = searchChecks(view.haystacks, q, view.found);
  const shown = found.matches.map((i) => view.rows[i]!);
  // A record from a hand-edited backup may carry its amount as text, or none at all.
  const total = shown.reduce((sum, r) => (r.status === "void" ? sum : sum + storedNumber(r.amountCents)), 0);
  view = { ...view, found, shown, total };
}

/**
 * The rows to draw: all of a short register, else those near the part of the table in view.
 * Read before the table changes, while the layout of the last frame still holds.
 */
function rowWindow(table: HTMLElement): [number, number] {
  const count = view.shown.length;
  if (count <= ALL_ROWS_UP_TO) return [0, count];
  const rect = table.getBoundingClientRect();
  // A hidden table (another tab is open) draws the top of the list.
  if (rect.height === 0) return [0, Math.min(count, Math.ceil(window.innerHeight / view.rowHeight) + MARGIN_ROWS)];
  const first = Math.max(0, Math.floor(-rect.top / view.rowHeight));
  const last = Math.max(first, Math.ceil((window.innerHeight - rect.top) / view.rowHeight));
  const to = Math.min(count, last + MARGIN_ROWS);
  // Scrolled further than a shorter list reaches (a search while far down): its last rows,
  // which is where the page's scroll ends up once the table has shrunk.
  const from = Math.max(0, Math.min(first - MARGIN_ROWS, to - (last - first) - 2 * MARGIN_ROWS));
  return [from, to];
}

/**
 * A screen reader counts the rows that are in the page: a window of the register tells it how
 * many rows the whole table has and where each drawn row is among them (the header row is 1).
 */
function countRows(t: DrawnTable, windowed: boolean, from: number): void {
  const table = t.body.parentElement as HTMLTableElement;
  const place = (row: HTMLTableRowElement, index: number | null) => {
    const value = index === null ? null : String(index);
    if (row.getAttribute("aria-rowindex") === value) return;
    if (value === null) row.removeAttribute("aria-rowindex");
    else row.setAttribute("aria-rowindex", value);
  };
  const count = view.shown.length + 2;
  if (windowed) table.setAttribute("aria-rowcount", String(count));
  else table.removeAttribute("aria-rowcount");
  t.slots.forEach((slot, k) => place(slot.tr, windowed ? from + k + 2 : null));
  place(table.tFoot!.rows[0]!, windowed ? count : null);
}

function drawRows(t: DrawnTable, from: number, to: number): void {
  const windowed = view.shown.length > ALL_ROWS_UP_TO;
  if (windowed) {
    if (!t.above.isConnected) t.body.prepend(t.above);
    if (!t.below.isConnected) t.body.append(t.below);
  } else {
    t.above.remove();
    t.below.remove();
  }
  const count = to - from;
  while (t.slots.length > count) t.slots.pop()!.tr.remove();
  while (t.slots.length < count) {
    const slot = newSlot();
    t.body.insertBefore(slot.tr, t.below.isConnected ? t.below : null);
    t.slots.push(slot);
  }
  t.slots.forEach((slot, k) => fillSlot(slot, view.shown[from + k]!));
  countRows(t, windowed, from);
  if (windowed) {
    if (!view.measured) {
      // One forced layout, the first time a long register is shown, for the spacers' height.
      const height = t.slots[0]?.tr.offsetHeight ?? 0;
      if (height > 0) view = { ...view, rowHeight: height, measured: true };
    }
    t.above.style.height = `${from * view.rowHeight}px`;
    t.below.style.height = `${(view.shown.length - to) * view.rowHeight}px`;
  }
  view.from = from;
  view.to = to;
}

function drawRegister(): void {
  const table = byId<HTMLTableElement>("regTable");
  const [from, to] = rowWindow(table);
  if (!view.shown.length) {
    const text = searchText()
      ? "No checks match that search."
      : `No checks recorded for ${esc(A().name)} yet. Print one from the Write a check tab and it will show up here.`;
    table.innerHTML = `<tbody><tr><td class="empty">${text}</td></tr></tbody>`;
    table.removeAttribute("aria-rowcount");
    drawn = null;
    view.from = view.to = 0;
    return;
  }
  if (!drawn) {
    table.innerHTML =
      `<thead><tr><th scope="col">No.</th><th scope="col">Date</th><th scope="col">Payee</th><th scope="col">Memo</th>` +
      `<th scope="col" class="amt">Amount</th><th scope="col">Status</th><th scope="col" aria-label="Actions"></th></tr></thead>` +
      `<tbody></tbody>` +
      `<tfoot><tr><td colspan="4">Total, excluding voids</td><td class="amt"></td><td colspan="2"></td></tr></tfoot>`;
    drawn = { body: table.tBodies[0]!, total: table.tFoot!.rows[0]!.cells[1]!, above: spacer(), below: spacer(), slots: [] };
  }
  setText(drawn.total, `$${money(view.total)}`);
  drawRows(drawn, from, to);
}

export function renderRegister(): void {
  const a = A();
  const rows = byNumber(S.checks.filter((r) => sameId(r.acctId, a.id)), -1);
  view = { ...view, rows, haystacks: rows.map(haystack), found: undefined };
  applySearch(searchText());
  drawRegister();
}

function searchRegister(): void {
  applySearch(searchText());
  drawRegister();
}

/** After a scroll or resize: draws another window when the one in the page runs short. */
function followScroll(): void {
  if (view.shown.length <= ALL_ROWS_UP_TO) return;
  if (!drawn) return;
  const [from, to] = rowWindow(byId<HTMLTableElement>("regTable"));
  const slack = MARGIN_ROWS / 2;
  if ((from < view.from || from > view.from + slack) || (to > view.to || to < view.to - slack)) drawRows(drawn, from, to);
}

function findRecord(id: string | undefined): CheckRecord | undefined {
  return id === undefined ? undefined : S.checks.find((r) => r.id === id);
}

/** The question before the register prints a recorded check again: a second live check with its number. */
export function reprintQuestion(r: Pick<CheckRecord, "no" | "payee" | "amountCents" | "date">): Question {
  return {
    title: `Print check ${String(r.no ?? "")} again?`,
    body: [
      `Check ${String(r.no ?? "")} to ${String(r.payee ?? "")} for $${money(r.amountCents)}, dated ${fmtDate(String(r.date ?? ""))}, is already in the register. ` +
        "Printing it again makes a second check with the same number, which a bank would pay as well.",
      "Destroy the first check, or void it in the register, before you hand over the new one.",
    ],
    confirm: "Print Again",
  };
}

async function printRow(r: CheckRecord): Promise<void> {
  // The register can hold checks from before the current terms (a restored backup, a newer
  // version of the terms); reprinting them passes the same gate as any other print.
  if (!printAllowed()) return;
  if (!(await ask(reprintQuestion(r)))) return;
  const a = S.accounts.find((x) => sameId(x.id, r.acctId)) ?? A();
  printSheet(buildSheet(a, r, "print"), checksJobName([r.no]), (outcome) => {
    if (outcome === "cancelled" || outcome === "failed") return;
    commit(() => noteReprint(r), ["checks"]);
  });
}

function editRow(r: CheckRecord): void {
  const set = (id: string, value: string) => {
    byId<HTMLInputElement | HTMLTextAreaElement>(id).value = value;
  };
  set("cNo", String(r.no ?? ""));
  set("cDate", String(r.date ?? ""));
  set("cPayee", String(r.payee ?? ""));
  set("cAmount", money(r.amountCents));
  set("cMemo", String(r.memo ?? ""));
  set("cAddr", String(r.address ?? ""));
  set("cItems", String(r.itemsText ?? ""));
  showTab("write");
  msg(`Loaded check ${r.no}. Change the number if you're printing it on a new check.`);
}

export function voidQuestion(r: Pick<CheckRecord, "no" | "payee">): Question {
  return {
    title: `Void check ${r.no} to ${r.payee}?`,
    body: ["It stays in the register, marked void, and Restore brings it back."],
    confirm: `Void Check ${r.no}`,
    destructive: true,
  };
}

async function toggleVoid(r: CheckRecord): Promise<void> {
  if (r.status !== "void" && !(await ask(voidQuestion(r)))) return;
  commit(() => {
    r.status = r.status === "void" ? "printed" : "void";
  }, ["checks"]);
}

export function exportCsv(): void {
  const a = A();
  void download(csvFileName(a.name, today()), registerCsv(S.checks.filter((r) => sameId(r.acctId, a.id))), "text/csv")
    .then((outcome) => showFileNote("The register", outcome));
}

export function bindRegister(): void {
  byId("regSearch").addEventListener("input", searchRegister);
  let queued = false;
  const follow = () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      followScroll();
    });
  };
  // Whichever box scrolls the register (the page or a panel), its scroll reaches the document.
  document.addEventListener("scroll", follow, { capture: true, passive: true });
  window.addEventListener("resize", follow);
  byId("btnCsv").addEventListener("click", exportCsv);
  byId("regTable").addEventListener("click", (e) => {
    const button = (e.target as Element).closest<HTMLElement>("[data-printrow],[data-reprint],[data-void]");
    if (!button) return;
    const { printrow, reprint, void: voidId } = button.dataset;
    const r = findRecord(printrow ?? reprint ?? voidId);
    if (!r) return;
    if (printrow !== undefined) void printRow(r);
    else if (reprint !== undefined) editRow(r);
    else toggleVoid(r);
  });
}
