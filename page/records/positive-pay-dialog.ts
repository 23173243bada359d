// The Register's Positive Pay dialog: choose the bank format and the checks, edit the format,
// export. The file itself is made by positive-pay.ts; this file only reads and fills controls.
import { esc, today } from "../state/arith";
import { uid } from "../state/doc";
import {
  addTemplate, moveColumn, newColumn, PP_FIELDS, ppFieldTitle, readyTemplates, setColumnValue, setTemplateValue,
} from "../state/pp-templates";
import { A, commit, S } from "../state/store";
import type { PpTemplate } from "../state/types";
import { all, byId, isBeingEdited, refill, statusLine } from "../shell/dom";
import { ask } from "../shell/ask";
import { download } from "./download";
import { markSent, positivePayFile, ppExportResult, ppFileName, type PpRange } from "./positive-pay";
import { bindRecords, renderRecords } from "./pp-records-editor";

const SAMPLE_LINES = 6;

function chosen(): PpTemplate | undefined {
  const a = A();
  return a.ppTemplates.find((t) => t.id === a.ppTemplateId) ?? a.ppTemplates[0];
}

function range(): PpRange {
  const kind = document.querySelector<HTMLInputElement>('input[name="ppRange"]:checked')?.value;
  if (kind !== "dates") return { kind: "unsent" };
  return { kind: "dates", from: byId<HTMLInputElement>("ppFrom").value, to: byId<HTMLInputElement>("ppTo").value };
}

/** Puts back the sent marks of the last export, while the dialog still reports that export. */
let unmark: (() => void) | null = null;

function status(text: string, kind: "" | "ok" | "err" = "", undo: (() => void) | null = null): void {
  statusLine(byId("ppMsg"), text, kind);
  unmark = undo;
  byId("btnPpUnmark").hidden = !undo;
}

function fieldOptions(selected: string): string {
  return PP_FIELDS.map((f) => `<option value="${f}"${f === selected ? " selected" : ""}>${esc(ppFieldTitle(f))}</option>`).join("");
}

function renderTemplateList(): void {
  const a = A();
  const current = chosen();
  byId<HTMLSelectElement>("ppTemplate").innerHTML = a.ppTemplates.length
    ? a.ppTemplates.map((t) => `<option value="${esc(t.id)}"${t === current ? " selected" : ""}>${esc(t.name || "(no name)")}</option>`).join("")
    : `<option value="">No format yet: add one under Edit format</option>`;
}

function renderColumns(t: PpTemplate): void {
  const rows = t.columns.map((c, i) => {
    const text = c.field === "constant" ? `<input type="text" data-col="value" value="${esc(c.value)}" aria-label="Constant text" maxlength="40">` : "";
    return (
      `<tr data-index="${i}"><td><select data-col="field" aria-label="Column ${i + 1} holds">${fieldOptions(c.field)}</select></td>` +
      `<td><input type="number" data-col="width" min="0" max="200" step="1" value="${c.width}" aria-label="Column ${i + 1} width"></td>` +
      `<td class="pp-title"><input type="text" data-col="title" value="${esc(c.title)}" aria-label="Column ${i + 1} header" maxlength="40"></td>` +
      `<td>${text}</td>` +
      `<td class="acts"><button type="button" class="link" data-move="-1" aria-label="Move column ${i + 1} up"${i === 0 ? " disabled" : ""}>Up</button>` +
      `<button type="button" class="link" data-move="1" aria-label="Move column ${i + 1} down"${i === t.columns.length - 1 ? " disabled" : ""}>Down</button>` +
      `<button type="button" class="link danger" data-remove aria-label="Remove column ${i + 1}">Remove</button></td></tr>`
    );
  });
  refill(byId("ppCols"), rows.join("") || `<tr><td colspan="5" class="empty">No columns yet.</td></tr>`);
}

/** Fills the editor from the chosen template; the box being typed in keeps what was typed. */
function renderEditor(): void {
  const t = chosen();
  const editor = byId("ppEditor");
  editor.classList.toggle("fixed", t?.kind === "fixed");
  for (const el of all<HTMLInputElement | HTMLSelectElement>("[data-pp]", editor)) {
    el.disabled = !t;
    if (isBeingEdited(el)) continue;
    const value = t ? (t as unknown as Record<string, unknown>)[el.dataset.pp!] : "";
    if (el instanceof HTMLInputElement && el.type === "checkbox") el.checked = value === true;
    else el.value = String(value ?? "");
  }
  byId<HTMLButtonElement>("btnPpDelete").disabled = !t;
  byId<HTMLButtonElement>("btnPpAddCol").disabled = !t;
  editor.querySelector(".pp-width-note")!.textContent =
    t?.kind === "fixed"
      ? "Each column is exactly its width. Numbers are right-aligned, other texts left-aligned and filled with spaces; a payee name longer than its column is cut."
      : "Width 0 leaves a value as long as it is. A width zero-pads numbers when asked to, and is the longest a payee name may be.";
  if (t) renderColumns(t);
  renderRecords(t);
  renderSample();
}

function renderSample(): void {
  const t = chosen();
  const sample = byId("ppSample");
  if (!t) {
    sample.textContent = "";
    return;
  }
  const result = positivePayFile(A(), S.checks, t, range());
  sample.classList.toggle("refused", !result.ok);
  if (!result.ok) {
    sample.textContent = result.message;
    return;
  }
  const lines = result.text.split(/\r?\n/).slice(0, -1);
  const more = lines.length > SAMPLE_LINES ? `\n… and ${lines.length - SAMPLE_LINES} more lines` : "";
  // Fixed-width lines end in blanks that would not show; a mark makes the width visible.
  const end = t.kind === "fixed" ? "¶" : "";
  sample.textContent = lines.slice(0, SAMPLE_LINES).map((l) => l + end).join("\n") + more;
}

function refresh(): void {
  renderTemplateList();
  renderEditor();
}

/** The dialog's part of a commit: formats or sent marks changed while it is open. */
export function renderPositivePay(): void {
  if (byId<HTMLDialogElement>("ppDlg").open) refresh();
}

/** A change of the formats, made through the store like every other. */
function changeTemplates(change: () => unknown): void {
  commit(change, ["ppTemplates"]);
}

function onEditorInput(e: Event): void {
  const t = chosen();
  const el = e.target as HTMLInputElement | HTMLSelectElement;
  if (!t) return;
  if (el.dataset.pp) {
    const value = el instanceof HTMLInputElement && el.type === "checkbox" ? el.checked : el.value;
    const key = el.dataset.pp;
    commit(() => setTemplateValue(t, key, value), (wrote) => (wrote ? ["ppTemplates"] : []));
    return;
  }
  const row = el.closest<HTMLElement>("tr[data-index]");
  const column = row ? t.columns[Number(row.dataset.index)] : undefined;
  const key = el.dataset.col;
  if (!column || !key) return;
  commit(() => setColumnValue(column, key, el.value), (wrote) => (wrote ? ["ppTemplates"] : []));
}

function onColumnClick(e: Event): void {
  const t = chosen();
  const button = (e.target as Element).closest<HTMLButtonElement>("button[data-move],button[data-remove]");
  const row = button?.closest<HTMLElement>("tr[data-index]");
  if (!t || !button || !row) return;
  const index = Number(row.dataset.index);
  if (button.dataset.move) {
    const by = button.dataset.move === "1" ? 1 : -1;
    commit(() => moveColumn(t, index, by), (moved) => (moved ? ["ppTemplates"] : []));
  } else changeTemplates(() => t.columns.splice(index, 1));
}

async function exportFile(): Promise<void> {
  const a = A();
  const t = chosen();
  if (!t) {
    status("Add a bank format under Edit format first.", "err");
    return;
  }
  const result = positivePayFile(a, S.checks, t, range());
  if (!result.ok) {
    status(result.message, "err");
    return;
  }
  const name = ppFileName(a.name, t, today());
  const button = byId<HTMLButtonElement>("btnPpExport");
  // One export at a time: a second while the Save dialog is open would mark the same checks twice.
  button.disabled = true;
  status("");
  let outcome;
  try {
    outcome = await download(name, result.text, t.kind === "fixed" ? "text/plain" : "text/csv");
  } finally {
    button.disabled = false;
  }
  const said = ppExportResult(outcome, result.checks.length, name);
  const undo = said.mark ? commit(() => markSent(result.checks, new Date()), ["checks"]) : null;
  status(said.text, said.kind, undo && said.undo ? () => commit(undo, ["checks"]) : null);
}

function firstOfMonth(day: string): string {
  return `${day.slice(0, 8)}01`;
}

export function openPositivePay(): void {
  const dialog = byId<HTMLDialogElement>("ppDlg");
  const from = byId<HTMLInputElement>("ppFrom");
  const to = byId<HTMLInputElement>("ppTo");
  if (!to.value) to.value = today();
  if (!from.value) from.value = firstOfMonth(today());
  status("");
  refresh();
  if (!dialog.open) dialog.showModal();
}

export function bindPositivePay(): void {
  const dialog = byId<HTMLDialogElement>("ppDlg");
  const editor = byId("ppEditor");
  byId("ppAddField").innerHTML = fieldOptions("payee");
  byId("ppReady").innerHTML =
    readyTemplates().map((t) => `<option value="${t.id}">Start from ${esc(t.name)}</option>`).join("") +
    `<option value="">Start empty</option>`;

  byId("btnPosPay").addEventListener("click", openPositivePay);
  byId("btnPpClose").addEventListener("click", () => dialog.close());
  byId("btnPpExport").addEventListener("click", () => void exportFile());
  byId("btnPpUnmark").addEventListener("click", () => {
    if (!unmark) return;
    unmark();
    status("The sent marks are taken back: these checks go in the next file of checks not yet sent.", "ok");
  });
  byId("btnPpEdit").addEventListener("click", (e) => {
    editor.hidden = !editor.hidden;
    (e.currentTarget as HTMLElement).setAttribute("aria-expanded", String(!editor.hidden));
    if (!editor.hidden) renderEditor();
  });
  byId<HTMLSelectElement>("ppTemplate").addEventListener("change", (e) => {
    const id = (e.target as HTMLSelectElement).value;
    status("");
    changeTemplates(() => {
      A().ppTemplateId = id;
    });
  });
  // Choosing a date means choosing the checks by their dates.
  for (const id of ["ppFrom", "ppTo"]) {
    byId(id).addEventListener("focus", () => {
      dialog.querySelector<HTMLInputElement>('input[name="ppRange"][value="dates"]')!.checked = true;
      renderSample();
    });
  }
  for (const el of all<HTMLInputElement>('input[name="ppRange"], #ppFrom, #ppTo', dialog)) {
    el.addEventListener("change", () => {
      status("");
      renderSample();
    });
  }
  editor.addEventListener("input", onEditorInput);
  bindRecords(chosen, (write) => commit(write, (wrote) => (wrote === false ? [] : ["ppTemplates"])));
  byId("ppCols").addEventListener("click", onColumnClick);
  byId("btnPpAddCol").addEventListener("click", () => {
    const t = chosen();
    if (!t) return;
    const field = byId<HTMLSelectElement>("ppAddField").value as PpTemplate["columns"][number]["field"];
    changeTemplates(() => t.columns.push(newColumn(field)));
  });
  byId("btnPpNew").addEventListener("click", () => {
    const ready = byId<HTMLSelectElement>("ppReady").value;
    changeTemplates(() => addTemplate(A(), ready, uid()));
  });
  byId("btnPpDelete").addEventListener("click", async () => {
    const a = A();
    const t = chosen();
    if (!t) return;
    const deleting = await ask({
      title: `Delete the bank format "${t.name}"?`,
      body: [],
      confirm: "Delete Format",
      destructive: true,
    });
    if (!deleting) return;
    changeTemplates(() => {
      a.ppTemplates = a.ppTemplates.filter((x) => x !== t);
      a.ppTemplateId = a.ppTemplates[0]?.id ?? "";
    });
  });
}
