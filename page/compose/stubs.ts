// The stubs that travel with a check: the voucher stub beside a business check and the side
// stub left of a wallet check. Everything the user typed goes in through `esc`.
import { esc, fmtDate, money, parseItems } from "../state/arith";
import type { Account, CheckDraft } from "../state/types";

/** A voucher stub lists at most this many items; more would run past its section of the page. */
export const STUB_ITEM_LIMIT = 12;

function stubAmount(cents: number): string {
  return Number.isFinite(cents) ? "$" + money(cents) : "";
}

export function stubHTML(a: Account, c: CheckDraft): string {
  let html =
    `<div class="sh"><b>${esc(a.name)}</b><span>Check ${esc(c.no)}</span></div>` +
    `<table><thead><tr><th>Date</th><th>Pay to</th><th>Memo</th><th class="r">Amount</th></tr></thead>` +
    `<tbody><tr><td>${esc(fmtDate(c.date))}</td><td>${esc(c.payee)}</td><td>${esc(c.memo)}</td>` +
    `<td class="r">${esc(stubAmount(c.amountCents))}</td></tr></tbody></table>`;
  const items = parseItems(c.itemsText).slice(0, STUB_ITEM_LIMIT);
  if (items.length) {
    html +=
      `<table><thead><tr><th>Description</th><th class="r">Amount</th></tr></thead><tbody>` +
      items.map((item) => `<tr><td>${esc(item.d)}</td><td class="r">${esc(item.a)}</td></tr>`).join("") +
      `</tbody></table>`;
  }
  return html;
}

export function sideStubHTML(_a: Account, c: CheckDraft): string {
  let html =
    `<div class="sh"><b>${esc(c.no)}</b><span>${esc(fmtDate(c.date))}</span></div>` +
    `<div class="ss">${esc(c.payee)}</div>` +
    `<div class="ss r"><b>${esc(stubAmount(c.amountCents))}</b></div>`;
  if (c.memo) html += `<div class="ss">${esc(c.memo)}</div>`;
  return html;
}
