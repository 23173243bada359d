// The one place that decides what is redrawn. Features register their renderers and form-fill
// hooks here at start-up (main.ts). A change of the document reaches this module through the
// store's `commit`, which names the slices it touched; `REDRAWS` turns those into renders, so a
// feature names what it changed and never which views show it. This module imports nothing but
// types, which is what keeps the page free of import cycles.
import type { Slice } from "../state/store";

/** The renders a feature can supply. */
export type RenderName =
  | "acctSelect" | "forms" | "controls" | "fieldTable" | "texts" | "checkNo" | "preview" | "register" | "payees"
  | "routingHint" | "micrHint" | "images" | "run" | "ppDialog";

/** Every render, in the order they run when several follow one change. */
const ORDER: readonly RenderName[] = [
  "acctSelect", "forms", "controls", "fieldTable", "routingHint", "micrHint", "images", "texts", "checkNo", "preview",
  "register", "payees", "run", "ppDialog",
];

const RENDER_ALL: readonly RenderName[] = ["acctSelect", "forms", "texts", "checkNo", "preview", "register", "payees", "run", "ppDialog"];

/** What filling the forms already redraws: listed with "forms", these are not run again. */
const IN_FORMS: ReadonlySet<RenderName> = new Set<RenderName>(["controls", "fieldTable", "routingHint", "micrHint", "images"]);

/** For each slice of the document, the views that show it. */
export const REDRAWS: Readonly<Record<Slice, readonly RenderName[]>> = {
  document: RENDER_ALL,
  accounts: RENDER_ALL,
  identity: ["acctSelect", "preview"],
  nextNo: ["acctSelect", "controls", "checkNo", "preview"],
  routing: ["routingHint", "preview"],
  format: ["forms", "preview"],
  fields: ["fieldTable", "micrHint", "preview"],
  look: ["controls", "preview"],
  images: ["images", "preview"],
  texts: ["texts", "preview"],
  fonts: ["forms", "texts", "preview"],
  checks: ["register", "ppDialog"],
  payees: ["payees"],
  run: ["run", "checkNo", "preview"],
  prefs: [],
  ppTemplates: ["ppDialog"],
};

/** The renders that follow a change of these slices, each once, in `ORDER`. */
export function redrawsFor(touched: readonly Slice[]): RenderName[] {
  const wanted = new Set(touched.flatMap((slice) => REDRAWS[slice]));
  if (wanted.has("forms")) for (const name of IN_FORMS) wanted.delete(name);
  return ORDER.filter((name) => wanted.has(name));
}

const renderers: Partial<Record<RenderName, () => void>> = { forms: () => fillForms() };
const formFills: Array<() => void> = [];
let documentReplacedHook: () => void = () => undefined;

export function registerRenderer(name: Exclude<RenderName, "forms">, render: () => void): void {
  renderers[name] = render;
}

/**
 * Adds a step to `fillForms`. Steps run in the order they were added; main.ts adds them in the
 * order the forms need (select options before the values that pick among them).
 */
export function addFormFill(fill: () => void): void {
  formFills.push(fill);
}

/** What must happen, besides redrawing, when the whole document was replaced (fonts it carries). */
export function onDocumentReplaced(hook: () => void): void {
  documentReplacedHook = hook;
}

export function render(name: RenderName): void {
  renderers[name]?.();
}

/** The store's commit lands here: each touched slice's views are redrawn. */
export function redrawTouched(touched: readonly Slice[]): void {
  if (touched.includes("document")) documentReplacedHook();
  for (const name of redrawsFor(touched)) render(name);
}

/**
 * The document was replaced without a change to save: start-up, or putting back the document a
 * refused replacement could not show.
 */
export function documentReplaced(): void {
  redrawTouched(["document"]);
}

/** Brings the whole page in line with the active account. */
export function renderAll(): void {
  for (const name of RENDER_ALL) render(name);
}

/** Writes the active account and the shared settings into every bound control. */
export function fillForms(): void {
  for (const fill of formFills) fill();
}

// Views that show what is not in the document (the check being written, a tab coming into
// view) are drawn by these directly.
export const renderPreview = (): void => render("preview");
export const renderRegister = (): void => render("register");
