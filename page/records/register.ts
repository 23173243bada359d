// The register of recorded checks for the active account: search, total, the row actions
// (print again, edit, void or restore) and the CSV export.
import { esc, fmtDate, money, today } from "../state/arith";
import { A, S, saveNow } from "../state/store";
import { sameId, storedNumber } from "../state/doc";
import type { CheckRecord } from "../state/types";
import { buildSheet } from "../compose/sheet";
import { printSheet } from "../compose/print";
import { byId, showTab } from "../shell/dom";
import { printAllowed } from "../shell/terms";
import { byNumber, csvFileName, registerCsv } from "./csv";
import { download } from "./download";
import { msg } from "./form";

function searchText(): string {
  return byId<HTMLInputElement>("regSearch").value.trim().toLowerCase();
}

export function matchesSearch(r: CheckRecord, q: string): boolean {
  return [r.no, r.payee, r.memo ?? ""].join(" ").toLowerCase().includes(q);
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
  const pill = isVoid ? `<span class="pill void">Void</span>` : `<span class="pill">Printed</span>`;
  return (
    `<tr${isVoid ? ' class="void"' : ""}>` +
    `<td>${esc(r.no)}</td><td>${esc(fmtDate(r.date))}</td><td>${esc(r.payee)}</td><td>${esc(r.memo)}</td>` +
    `<td class="amt">$${esc(money(r.amountCents))}</td><td>${pill}</td><td class="acts">${actions}</td></tr>`
  );
}

export function renderRegister(): void {
  const table = byId<HTMLTableElement>("regTable");
  const a = A();
  const q = searchText();
  const mine = S.checks.filter((r) => sameId(r.acctId, a.id));
  const rows = byNumber(q ? mine.filter((r) => matchesSearch(r, q)) : mine, -1);
  if (!rows.length) {
    const text = q
      ? "No checks match that search."
      : `No checks recorded for ${esc(a.name)} yet. Print one from the Write a check tab and it will show up here.`;
    table.innerHTML = `<tbody><tr><td class="empty">${text}</td></tr></tbody>`;
    return;
  }
  // A record from a hand-edited backup may carry its amount as text, or none at all.
  const total = rows.reduce((sum, r) => (r.status === "void" ? sum : sum + storedNumber(r.amountCents)), 0);
  table.innerHTML =
    `<thead><tr><th>No.</th><th>Date</th><th>Payee</th><th>Memo</th><th class="amt">Amount</th><th>Status</th><th></th></tr></thead>` +
    `<tbody>${rows.map(row).join("")}</tbody>` +
    `<tfoot><tr><td colspan="4">Total, excluding voids</td><td class="amt">$${esc(money(total))}</td><td colspan="2"></td></tr></tfoot>`;
}

function findRecord(id: string | undefined): CheckRecord | undefined {
  return id === undefined ? undefined : S.checks.find((r) => r.id === id);
}

function printRow(r: CheckRecord): void {
  // The register can hold checks from before the current terms (a restored backup, a newer
  // version of the terms); reprinting them passes the same gate as any other print.
  if (!printAllowed()) return;
  const a = S.accounts.find((x) => sameId(x.id, r.acctId)) ?? A();
  printSheet(buildSheet(a, r, "print"));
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
  renderRegister();
}

export function exportCsv(): void {
  const a = A();
  download(csvFileName(a.name, today()), registerCsv(S.checks.filter((r) => sameId(r.acctId, a.id))), "text/csv");
}

export function bindRegister(): void {
  byId("regSearch").addEventListener("input", renderRegister);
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
