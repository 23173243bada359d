// The Layout & alignment tab: what it shows for the account, the field positions table, Reset
// field positions, the alignment test sheet, the signature image and the MICR font. Its other
// controls are bound controls: the binding table writes them.
import { esc, today } from "../state/arith";
import { builtinMicrRecord } from "../state/doc";
import { A, commit, S } from "../state/store";
import { buildSheet } from "../compose/sheet";
import { ALIGNMENT_JOB_NAME, printSheet } from "../compose/print";
import { registerMicr } from "../compose/micr";
import { all, byId, refill, showImage, statusLine } from "../shell/dom";
import { ask } from "../shell/ask";
import { bindUpload, readAsDataUrl, UPLOAD_LIMIT } from "../shell/files";
import { printAllowed } from "../shell/terms";
import { alignmentDraft, fieldRows, layoutVisibility, micrHintText, resetFieldPositions } from "./layout-rules";

export function layoutVis(): void {
  const a = A();
  const v = layoutVisibility(a);
  byId("slotRow").hidden = !v.slotRow;
  byId("secRow").hidden = !v.secRow;
  byId("custRow").hidden = !v.custRow;
  byId("micrBlock").hidden = !v.micrBlock;
  byId("secNote").textContent = v.secNote;
  byId("fmtDesc").textContent = v.fmtDesc;
  const dim = new Set(fieldRows(a).filter((r) => r.dim).map((r) => r.key));
  for (const row of all<HTMLTableRowElement>("#fieldTable tr[data-field]")) {
    row.classList.toggle("dim", dim.has(row.dataset.field as never));
  }
}

function setStatus(text: string, kind: "ok" | "err"): void {
  statusLine(byId("micrStatus"), text, kind);
}

export function micrStatus(): void {
  setStatus(`Using ${String(S.micrFont?.name ?? "")}.`, "ok");
}

/** Rebuilds the field positions table from the active account. */
export function renderFieldTable(): void {
  const shown = (n: unknown) => esc(n === undefined || n === null ? "" : String(n));
  const rows = fieldRows(A()).map((r) => {
    const label = esc(r.label);
    const input = (axis: "x" | "y", value: unknown, word: string) =>
      `<input type="number" step="0.01" data-fx="${esc(r.key)}" data-axis="${axis}" value="${shown(value)}" aria-label="${label} ${word}">`;
    return `<tr data-field="${esc(r.key)}"${r.dim ? ' class="dim"' : ""}><td>${label}</td>` +
      `<td>${input("x", r.x, "across")}</td><td>${input("y", r.y, "down")}</td></tr>`;
  });
  refill(byId("fieldTable"), `<thead><tr><th></th><th>Across</th><th>Down</th></tr></thead><tbody>${rows.join("")}</tbody>`);
}

export function showMicrHint(): void {
  const hint = byId("micrHint");
  hint.textContent = micrHintText(A());
  hint.hidden = !hint.textContent;
}

export function showSignature(): void {
  showImage("sigThumb", A().signature);
}

async function resetPositions(): Promise<void> {
  const resetting = await ask({
    title: "Put every field back to its default position for this account?",
    body: ["Positions kept for the account's other check formats, the logo and extra text lines stay as they are."],
    confirm: "Reset Positions",
    destructive: true,
  });
  if (!resetting) return;
  commit(() => resetFieldPositions(A()), ["fields"]);
}

function printAlignmentTest(): void {
  if (!printAllowed()) return;
  const a = A();
  printSheet(buildSheet(a, alignmentDraft(a.nextNo, today()), "test"), ALIGNMENT_JOB_NAME);
}

async function takeSignature(file: File): Promise<void> {
  if (file.size > UPLOAD_LIMIT) {
    window.alert("That image is over 1.5 MB. Crop it or save it smaller, then try again.");
    return;
  }
  let data: string;
  try {
    data = await readAsDataUrl(file);
  } catch {
    return;
  }
  // The account that is active when the reading finishes takes it.
  commit(() => {
    const a = A();
    a.signature = data;
    a.printSig = true;
  }, ["images", "look"]);
}

function removeSignature(): void {
  commit(() => {
    const a = A();
    a.signature = null;
    a.printSig = false;
  }, ["images", "look"]);
}

async function takeMicrFont(file: File): Promise<void> {
  let data: string;
  try {
    data = await readAsDataUrl(file);
  } catch {
    setStatus("That file couldn't be read as a font. Try a .ttf or .otf MICR font.", "err");
    return;
  }
  const font = { name: file.name, data };
  try {
    await registerMicr(font);
  } catch {
    // The face that failed is put back by registering the document's own again.
    void registerMicr().catch(() => undefined);
    setStatus("That file couldn't be read as a font. Try a .ttf or .otf MICR font.", "err");
    return;
  }
  commit((doc) => {
    doc.micrFont = font;
  }, ["fonts"]);
}

async function backToBuiltinMicr(): Promise<void> {
  const font = builtinMicrRecord();
  try {
    await registerMicr(font);
  } catch {
    return;
  }
  commit((doc) => {
    doc.micrFont = font;
    doc.micrMap = { t: "A", o: "C" };
  }, ["fonts", "look"]);
}

export function bindLayout(): void {
  byId("btnTest").addEventListener("click", printAlignmentTest);
  byId("btnResetPos").addEventListener("click", resetPositions);
  bindUpload("btnSig", byId<HTMLInputElement>("sigFile"), (file) => void takeSignature(file));
  byId("btnSigClear").addEventListener("click", removeSignature);
  bindUpload("btnMicr", byId<HTMLInputElement>("micrFile"), (file) => void takeMicrFont(file));
  byId("btnMicrBuiltin").addEventListener("click", () => void backToBuiltinMicr());
}
