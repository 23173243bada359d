// The register of recorded checks for the active account: search, total, the row actions
// (print again, edit, void or restore) and the CSV export.
import { esc, fmtDate, money, today } from "../state/arith";
import { A, S, saveNow } from "../state/store";
import { sameId, storedNumber } from "../state/doc";
import type { CheckRecord } from "../state/types";
import { buildSheet } from "../compose/sheet";
import { checksJobName, printSheet } from "../compose/print";
import { byId, showTab } from "../shell/dom";
import { printAllowed } from "../shell/terms";
import { byNumber, csvFileName, registerCsv } from "./csv";
import { download } from "./download";
import { msg } from "./form";
import { localDay, noteReprint, reprintTimes } from "./ledger";

function searchText(): string {
  return byId<HTMLInputElement>("regSearch").value.trim().toLowerCase();
}

/** The text a check is found by: its number, payee and memo. */
function haystack(r: CheckRecord): string {
  return [r.no, r.payee, r.memo ?? ""].join(" ").toLowerCase();
}

function row(r: CheckRecord): string {
  const id = esc(r.id);
  const isVoid = r.status === "void";
  const actions = [
    isVoid ? "" : `<button type="button" class="link" data-printrow="${id}">Print</button>`,
    `<button type="button" class="link" data-reprint="${id}">Edit</button>`,
    isVoid
      ? `<button type="button" class="link" data-void="${id}">Restore</button>`
      : `<button type="button" class="link danger" data-void="${id}">Void</button>`,
  ].join("");
  const reprints = reprintTimes(r).map(localDay);
  const pill = (isVoid ? `<span class="pill void">Void</span>` : `<span class="pill">Printed</span>`) +
    (reprints.length ? ` <span class="reprinted">reprinted ${esc(reprints.join(", "))}</span>` : "");
  return (
    `<tr${isVoid ? ' class="void"' : ""}>` +
    `<td>${esc(r.no)}</td><td>${esc(fmtDate(r.date))}</td><td>${esc(r.payee)}</td><td>${esc(r.memo)}</td>` +
    `<td class="amt">$${esc(money(r.amountCents))}</td><td>${pill}</td><td class="acts">${actions}</td></tr>`
  );
}

// The register is drawn in a window: only the rows that can be seen (and a margin around them)
// are in the page, so years of checks cost no more to show, search or scroll than a screenful.
// The sorted rows and their search texts are made once per render (a change of the checks, the
// account or the tab) and reused by every search keystroke and scroll.

/** Up to this many rows are all drawn; beyond it only a window of them. */
const ALL_ROWS_UP_TO = 200;
const MARGIN_ROWS = 12;
/** A row's height before one has been measured, in CSS pixels. */
const ROW_GUESS_PX = 38;

interface RegisterView {
  /** The active account's checks, newest number first, and the text each one is searched by. */
  rows: CheckRecord[];
  haystacks: string[];
  /** The rows the search lets through, and their total without voids. */
  shown: CheckRecord[];
  total: number;
  /** The window of `shown` that is in the page, and the row height (measured once rows are shown). */
  from: number;
  to: number;
  rowHeight: number;
  measured: boolean;
}

let view: RegisterView = { rows: [], haystacks: [], shown: [], total: 0, from: 0, to: 0, rowHeight: ROW_GUESS_PX, measured: false };

function applySearch(q: string): void {
  const shown = q ? view.rows.filter((_r, i) => view.haystacks[i]!.includes(q)) : view.rows;
  // A record from a hand-edited backup may carry its amount as text, or none at all.
  const total = shown.reduce((sum, r) => (r.status === "void" ? sum : sum + storedNumber(r.amountCents)), 0);
  view = { ...view, shown, total };
}

/**
 * The rows to draw: all of a short register, else those near the part of the table in view.
 * Read before the table changes, while the layout of the last frame still holds.
 */
function rowWindow(table: HTMLElement): [number, number] {
  const count = view.shown.length;
  if (count <= ALL_ROWS_UP_TO) return [0, count];
  const rect = table.getBoundingClientRect();
  const perScreen = Math.ceil(window.innerHeight / view.rowHeight);
  // A hidden table (another tab is open) draws the top of the list.
  const first = rect.height === 0 ? 0 : Math.max(0, Math.floor(-rect.top / view.rowHeight));
  return [Math.max(0, first - MARGIN_ROWS), Math.min(count, first + perScreen + MARGIN_ROWS)];
}

function spacer(rows: number): HTMLTableRowElement {
  const tr = document.createElement("tr");
  tr.className = "pad";
  tr.setAttribute("aria-hidden", "true");
  const td = document.createElement("td");
  td.colSpan = 7;
  tr.append(td);
  tr.style.height = `${rows * view.rowHeight}px`;
  return tr;
}

function drawRows(table: HTMLTableElement, from: number, to: number): void {
  const body = table.tBodies[0];
  if (!body) return;
  body.innerHTML = view.shown.slice(from, to).map(row).join("");
  if (view.shown.length > ALL_ROWS_UP_TO) {
    if (!view.measured) {
      // One forced layout, the first time a long register is shown, for the spacers' height.
      const height = body.rows[0]?.offsetHeight ?? 0;
      if (height > 0) view = { ...view, rowHeight: height, measured: true };
    }
    body.prepend(spacer(from));
    body.append(spacer(view.shown.length - to));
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
    view.from = view.to = 0;
    return;
  }
  table.innerHTML =
    `<thead><tr><th>No.</th><th>Date</th><th>Payee</th><th>Memo</th><th class="amt">Amount</th><th>Status</th><th></th></tr></thead>` +
    `<tbody></tbody>` +
    `<tfoot><tr><td colspan="4">Total, excluding voids</td><td class="amt">$${esc(money(view.total))}</td><td colspan="2"></td></tr></tfoot>`;
  drawRows(table, from, to);
}

export function renderRegister(): void {
  const a = A();
  const rows = byNumber(S.checks.filter((r) => sameId(r.acctId, a.id)), -1);
  view = { ...view, rows, haystacks: rows.map(haystack) };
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
  const table = byId<HTMLTableElement>("regTable");
  const [from, to] = rowWindow(table);
  const slack = MARGIN_ROWS / 2;
  if ((from < view.from || from > view.from + slack) || (to > view.to || to < view.to - slack)) drawRows(table, from, to);
}

function findRecord(id: string | undefined): CheckRecord | undefined {
  return id === undefined ? undefined : S.checks.find((r) => r.id === id);
}

function printRow(r: CheckRecord): void {
  // The register can hold checks from before the current terms (a restored backup, a newer
  // version of the terms); reprinting them passes the same gate as any other print.
  if (!printAllowed()) return;
  const a = S.accounts.find((x) => sameId(x.id, r.acctId)) ?? A();
  printSheet(buildSheet(a, r, "print"), checksJobName([r.no]), (outcome) => {
    if (outcome === "cancelled" || outcome === "failed") return;
    noteReprint(r);
    void saveNow();
    renderRegister();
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

function toggleVoid(r: CheckRecord): void {
  if (r.status !== "void" && !window.confirm(`Void check ${r.no} to ${r.payee}?`)) return;
  r.status = r.status === "void" ? "printed" : "void";
  void saveNow();
  // The row stays where it is; its look and the total change.
  applySearch(searchText());
  drawRegister();
}

export function exportCsv(): void {
  const a = A();
  download(csvFileName(a.name, today()), registerCsv(S.checks.filter((r) => sameId(r.acctId, a.id))), "text/csv");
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
    if (printrow !== undefined) printRow(r);
    else if (reprint !== undefined) editRow(r);
    else toggleVoid(r);
  });
}
