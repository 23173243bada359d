// Import payments: a CSV, TSV or .xlsx file chosen through the desktop program's file dialog (in
// a plain browser, a file input), its columns mapped to the run's fields in a dialog, every row
// checked, and the valid rows added to the run together once the user says so.
import { esc, today } from "../state/arith";
import { A, commit, S } from "../state/store";
import type { CheckDraft } from "../state/types";
import { sheetLayoutFor } from "../compose/sheet";
import { byId } from "../shell/dom";
import { hasHost, invoke } from "../shell/host";
import { msg } from "./form";
import {
  detectHeaderRow, emptyMapping, guessMapping, IMPORT_FIELDS, type ImportField, type ImportMapping, rememberedMapping,
  rememberMapping,
} from "./import-map";
import { type ImportTable, readPaymentsFile } from "./import-read";
import { addImported, type ImportPlan, planImport } from "./import-rows";
import { pendingPrint } from "./pending";
import { fitProblem } from "./validate";
import { offeredNo } from "./write";

/** Rows the dialog shows of the file; the checks are made from all of them. */
const SHOWN_ROWS = 8;
/** The header row may be any of the file's first rows. */
const HEADER_CHOICES = 10;

interface Open {
  name: string;
  table: ImportTable;
  headerRow: number;
  mapping: ImportMapping;
  plan: ImportPlan;
}

let current: Open | null = null;

function dialog(): HTMLDialogElement {
  return byId<HTMLDialogElement>("impDlg");
}

function columnCount(rows: readonly (readonly string[])[]): number {
  return rows.reduce((n, r) => Math.max(n, r.length), 0);
}

/** "A", "B", … "Z", "AA": the column's letter as a spreadsheet names it. */
function letter(i: number): string {
  let name = "";
  for (let n = i + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}

function headersOf(o: Pick<Open, "table" | "headerRow">): string[] {
  const width = columnCount(o.table.rows);
  const row = o.headerRow >= 0 ? o.table.rows[o.headerRow]! : [];
  return Array.from({ length: width }, (_, i) => String(row[i] ?? ""));
}

function columnName(o: Open, i: number): string {
  const header = headersOf(o)[i]?.trim();
  return header ? `${letter(i)}: ${header}` : `Column ${letter(i)}`;
}

function mappingFor(o: Pick<Open, "table" | "headerRow">): ImportMapping {
  if (o.headerRow < 0) return emptyMapping();
  const headers = headersOf(o);
  return rememberedMapping(A(), headers) ?? guessMapping(headers);
}

function replan(o: Open): void {
  const a = A();
  // The run refuses to print a check whose payee or amount can't be shown whole; better said now, row by row.
  const unfit = (c: CheckDraft) => fitProblem(sheetLayoutFor(a, c, "print").fit);
  o.plan = planImport(S, a, o.table.rows, o.headerRow, o.mapping, today(), unfit);
}

function renderHeaderChoice(o: Open): void {
  const limit = Math.min(o.table.rows.length, HEADER_CHOICES);
  const options = [`<option value="-1"${o.headerRow < 0 ? " selected" : ""}>None: every row is a payment</option>`];
  for (let i = 0; i < limit; i++) {
    const first = o.table.rows[i]!.find((c) => c.trim()) ?? "";
    options.push(`<option value="${i}"${i === o.headerRow ? " selected" : ""}>Row ${i + 1}${first ? `: ${esc(first.slice(0, 40))}` : ""}</option>`);
  }
  byId("impHeader").innerHTML = options.join("");
}

function renderMapping(o: Open): void {
  const width = columnCount(o.table.rows);
  byId("impMap").innerHTML = IMPORT_FIELDS.map(([field, label]) => {
    const options = [`<option value="-1">(none)</option>`];
    for (let i = 0; i < width; i++) options.push(`<option value="${i}"${o.mapping[field] === i ? " selected" : ""}>${esc(columnName(o, i))}</option>`);
    return `<label>${esc(label)}<select data-field="${field}">${options.join("")}</select></label>`;
  }).join("");
}

function renderRows(o: Open): void {
  const width = columnCount(o.table.rows);
  const start = Math.max(0, o.headerRow);
  const rows = o.table.rows.slice(start, start + SHOWN_ROWS + (o.headerRow >= 0 ? 1 : 0));
  const head = `<thead><tr><th>Row</th>${Array.from({ length: width }, (_, i) => `<th>${letter(i)}</th>`).join("")}</tr></thead>`;
  const body = rows.map((row, k) => {
    const line = start + k;
    const isHeader = line === o.headerRow;
    const cell = isHeader ? "th" : "td";
    const cells = Array.from({ length: width }, (_, i) => `<${cell}>${esc(row[i] ?? "")}</${cell}>`).join("");
    return `<tr${isHeader ? ' class="imp-header"' : ""}><td>${line + 1}</td>${cells}</tr>`;
  });
  byId("impRows").innerHTML = `${head}<tbody>${body.join("")}</tbody>`;
}

function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

function renderPlan(o: Open): void {
  const { checks, refused, duplicates } = o.plan;
  const summary = byId("impSummary");
  const add = byId<HTMLButtonElement>("btnImpAdd");
  const missing = (["payee", "amount"] as ImportField[]).filter((f) => o.mapping[f] < 0);
  if (missing.length) {
    summary.textContent = `Choose the column that holds the ${missing.map((f) => (f === "payee" ? "payee" : "amount")).join(" and the ")}.`;
    summary.className = "msg err";
  } else if (!checks.length) {
    summary.textContent = refused.length ? "None of the rows can be added. Correct the file, or choose other columns." : "The file has no payments under its header row.";
    summary.className = "msg err";
  } else {
    const ready = `${plural(checks.length, "check is", "checks are")} ready to add to the run, numbered ${checks[0]!.check.no} to ${checks[checks.length - 1]!.check.no}.`;
    const left = refused.length ? ` ${plural(refused.length, "row can't be added and is left out", "rows can't be added and are left out")}:` : "";
    summary.textContent = ready + left;
    summary.className = refused.length ? "msg err" : "msg ok";
  }
  byId("impRefused").innerHTML = missing.length ? "" : refused.map((r) => `<li>Row ${r.row}: ${esc(r.text)}</li>`).join("");
  byId("impDupes").innerHTML = missing.length ? "" : duplicates.map((r) => `<li>Row ${r.row} may be a duplicate. ${esc(r.text)}</li>`).join("");
  add.disabled = missing.length > 0 || checks.length === 0;
  add.textContent = refused.length && checks.length ? `Add the ${plural(checks.length, "valid row", "valid rows")} to the run` : `Add ${plural(checks.length, "check", "checks")} to the run`;
}

function renderAll(o: Open): void {
  byId("impSource").textContent = `${o.name}: ${o.table.description}, ${plural(o.table.rows.length, "row", "rows")}.`;
  renderHeaderChoice(o);
  renderMapping(o);
  renderRows(o);
  renderPlan(o);
}

/** Shows the dialog for a file's bytes, or the reason the file can't be read on the form's line. */
export async function openPayments(name: string, bytes: Uint8Array): Promise<void> {
  const read = await readPaymentsFile(bytes);
  if (!read.ok) {
    msg(read.message, "err");
    return;
  }
  const table = read.table;
  const headerRow = detectHeaderRow(table.rows);
  const o: Open = { name, table, headerRow, mapping: emptyMapping(), plan: { checks: [], refused: [], duplicates: [] } };
  o.mapping = mappingFor(o);
  replan(o);
  current = o;
  byId<HTMLInputElement>("impSavePayees").checked = byId<HTMLInputElement>("cSavePayee").checked;
  renderAll(o);
  const dlg = dialog();
  if (!dlg.open) dlg.showModal();
}

function base64Bytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function isOpened(value: unknown): value is { name: string; data: string } {
  if (typeof value !== "object" || value === null) return false;
  const { name, data } = value as Record<string, unknown>;
  return typeof name === "string" && typeof data === "string";
}

/** Import payments: the desktop program's file dialog, or the browser's file chooser. */
export function choosePaymentsFile(): void {
  if (pendingPrint() || dialog().open) return;
  if (!hasHost()) {
    byId<HTMLInputElement>("impFile").click();
    return;
  }
  invoke("open_payments").then(
    (opened) => {
      if (opened === null) return;
      if (!isOpened(opened)) throw "The desktop program gave back no file.";
      return openPayments(opened.name, base64Bytes(opened.data));
    },
    (error) => msg(`Pennaloft couldn't open that file. ${String(error)}`, "err"),
  );
}

function addClicked(): void {
  const o = current;
  if (!o || !o.plan.checks.length || pendingPrint()) return;
  const a = A();
  // The run may have changed under the open dialog (another tab, a print): check again.
  replan(o);
  if (!o.plan.checks.length) return renderPlan(o);
  const savePayees = byId<HTMLInputElement>("impSavePayees").checked;
  // One commit: the checks join the run, their payees the saved ones, and the mapping is
  // remembered, all on disk together or not at all.
  const added = commit((doc) => {
    const checks = addImported(doc, a, o.plan, savePayees);
    if (o.headerRow >= 0) rememberMapping(a, headersOf(o), o.mapping);
    return checks;
  }, ["run", "payees"]);
  current = null;
  dialog().close();
  const left = o.plan.refused.length ? ` ${plural(o.plan.refused.length, "row was", "rows were")} left out.` : "";
  msg(`${plural(added.length, "check", "checks")} from ${o.name} added to the run.${left} Next check is ${offeredNo()}.`, "ok");
}

export function bindImport(): void {
  const dlg = dialog();
  byId("btnImport").addEventListener("click", choosePaymentsFile);
  const input = byId<HTMLInputElement>("impFile");
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    file.arrayBuffer().then(
      (buffer) => openPayments(file.name, new Uint8Array(buffer)),
      () => msg("Pennaloft couldn't read that file.", "err"),
    );
  });
  byId("impHeader").addEventListener("change", (e) => {
    if (!current) return;
    current.headerRow = Number((e.target as HTMLSelectElement).value);
    current.mapping = mappingFor(current);
    replan(current);
    renderAll(current);
  });
  byId("impMap").addEventListener("change", (e) => {
    const select = e.target as HTMLSelectElement;
    if (!current || !select.dataset.field) return;
    current.mapping[select.dataset.field as ImportField] = Number(select.value);
    replan(current);
    renderPlan(current);
  });
  byId("btnImpAdd").addEventListener("click", addClicked);
  byId("btnImpCancel").addEventListener("click", () => dlg.close());
  dlg.addEventListener("close", () => {
    if (current) msg("Nothing was imported.");
    current = null;
  });
}
