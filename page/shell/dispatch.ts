// The one path from a bound control to the state document. Values are coerced, never refused:
// validation happens when a check is printed.
import { A, S, save } from "../state/store";
import type { Account, TextLine } from "../state/types";
import { fieldsFor, fmtOf, geo, r2, topsFor } from "../compose/geometry";
import { renderPreview } from "../records/preview";
import { routingHint } from "../editors/accounts";
import { fillForms, renderAcctSelect } from "./frame";
import { maybeId } from "./dom";

type Control = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

/** An empty or unreadable number is 0: a number input reports an unfinished entry as empty. */
export function numberOf(text: string): number {
  if (text.trim() === "") return 0;
  const n = Number(text);
  return Number.isNaN(n) ? 0 : n;
}

/** The next check number is a whole number of at least 1. */
export function nextNoOf(value: number): number {
  const whole = Math.floor(value);
  return Number.isNaN(whole) || whole < 1 ? 1 : whole;
}

function isCheckbox(t: Control): t is HTMLInputElement {
  return t instanceof HTMLInputElement && t.type === "checkbox";
}

function accountField(t: Control, a: Account): void {
  const key = t.dataset.a!;
  let v: unknown;
  if (isCheckbox(t)) v = t.checked;
  else if ((t instanceof HTMLInputElement && t.type === "number") || key === "slot") v = numberOf(t.value);
  else v = t.value;
  if (key === "routing" || key === "acct") v = String(v).replace(/[^0-9]/g, "");
  if (key === "nextNo") {
    v = nextNoOf(Number(v));
    const cNo = maybeId<HTMLInputElement>("cNo");
    if (cNo) cNo.value = String(v);
  }
  a[key] = v;

  if (key === "name" || key === "nextNo" || key === "acct") renderAcctSelect();
  if (key === "routing") routingHint();
  if (key === "layout") {
    const format = fmtOf(a);
    const positions = format.custom ? 0 : (format.tops?.length ?? 0);
    if (!(a.slot < positions)) a.slot = 0;
    fillForms();
  }
  if (key === "stock") fillForms();
}

/** Moves an extra text line between check and page anchoring without moving it on paper. */
export function reanchor(line: TextLine, to: "check" | "page", corner: { left: number; top: number }): void {
  const sign = to === "page" ? 1 : -1;
  line.x = r2(Number(line.x) + sign * corner.left);
  line.y = r2(Number(line.y) + sign * corner.top);
  line.anchor = to;
}

function textLineField(t: Control, a: Account): boolean {
  const box = t.closest<HTMLElement>("[data-tid]");
  const line = box ? a.texts.find((x) => x.id === box.dataset.tid) : undefined;
  if (!box || !line) return false;
  const prop = t.dataset.t!;
  let v: unknown;
  if (isCheckbox(t)) v = t.checked;
  else if (prop === "size" || prop === "x" || prop === "y") v = numberOf(t.value);
  else v = t.value;
  if (prop === "anchor" && v !== line.anchor && (v === "check" || v === "page")) {
    reanchor(line, v, geo(a));
    const across = box.querySelector<HTMLInputElement>('[data-t="x"]');
    const down = box.querySelector<HTMLInputElement>('[data-t="y"]');
    if (across) across.value = String(line.x);
    if (down) down.value = String(line.y);
    return true;
  }
  line[prop] = v;
  return true;
}

/** Applies one input event; returns whether the state document was written. */
function write(t: Control): boolean {
  const a = A();
  const d = t.dataset;
  if (d.a !== undefined) {
    accountField(t, a);
  } else if (d.sec !== undefined) {
    const list = topsFor(a);
    list[Number(d.sec)] = numberOf(t.value);
    a.tops = { ...a.tops, [a.layout]: list };
  } else if (d.cust !== undefined) {
    a.custom[d.cust as "W"] = numberOf(t.value);
  } else if (d.fx !== undefined) {
    const pos = fieldsFor(a)[d.fx];
    if (!pos) return false;
    pos[d.axis === "y" ? "y" : "x"] = numberOf(t.value);
  } else if (t.id === "micrT" || t.id === "micrO") {
    const letter = t.value || (t.id === "micrT" ? "A" : "C");
    S.micrMap = { t: "A", o: "C", ...S.micrMap, [t.id === "micrT" ? "t" : "o"]: letter };
  } else if (d.lbl !== undefined) {
    a.labels[d.lbl] = t.value;
  } else if (d.logo !== undefined) {
    a.logoPos[d.logo as "x"] = numberOf(t.value);
  } else if (d.t !== undefined) {
    return textLineField(t, a);
  } else {
    return false;
  }
  return true;
}

export function onInput(e: Event): void {
  const t = e.target;
  if (!(t instanceof HTMLInputElement || t instanceof HTMLSelectElement || t instanceof HTMLTextAreaElement)) return;
  const wrote = write(t);
  if (wrote) save();
  if (wrote || t.closest("#tab-write")) renderPreview();
}

export function bindDispatcher(): void {
  document.addEventListener("input", onInput);
}
