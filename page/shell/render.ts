// The one place that decides what is redrawn. Features register their renderers and form-fill
// hooks here at start-up (main.ts); an action calls the entry points below by name, so no
// feature imports another feature's renderer. This module imports nothing but types, which is
// what keeps the page free of import cycles.

/** The renders a feature can supply, in the order `renderAll` runs them. */
export type RenderName = "acctSelect" | "forms" | "texts" | "checkNo" | "preview" | "register" | "payees" | "routingHint" | "micrHint" | "run";

const RENDER_ALL_ORDER: readonly RenderName[] = ["acctSelect", "forms", "texts", "checkNo", "preview", "register", "payees", "run"];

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

/** Brings the whole page in line with the active account. */
export function renderAll(): void {
  for (const name of RENDER_ALL_ORDER) render(name);
}

/** Writes the active account and the shared settings into every bound control. */
export function fillForms(): void {
  for (const fill of formFills) fill();
}

export const renderAcctSelect = (): void => render("acctSelect");
export const renderTexts = (): void => render("texts");
export const renderPreview = (): void => render("preview");
export const renderRegister = (): void => render("register");
export const renderPayees = (): void => render("payees");
export const routingHint = (): void => render("routingHint");
export const micrHint = (): void => render("micrHint");
export const renderRun = (): void => render("run");

/** The document was replaced (start-up, a restored backup): register what it carries and redraw. */
export function documentReplaced(): void {
  documentReplacedHook();
  renderAll();
}
