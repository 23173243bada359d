// Turns a sheet layout into the page's elements: every item placed absolutely in inches on an
// 8.5 × 11 in sheet. The same builder makes the preview, the print and the alignment test, so
// what the user sees is what the printer gets. Styles come from sheet.css; positions are set
// through the CSSOM because the page's policy refuses style attributes in markup.
import { S } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { measureText } from "./measure";
import { formatRef, layoutChecks, layoutSheet, type SheetItem, type SheetLayout, type SheetMode } from "./sheet-layout";

export type { SheetMode };

function inches(n: number): string {
  return `${n}in`;
}

/**
 * Image elements of a sheet about to be replaced, by their source. A rebuilt sheet moves an
 * element whose source did not change instead of making a new one: a new element decodes its
 * data URL again, which for a large logo costs a browser more than the rest of the sheet.
 */
export type ImagePool = Map<string, HTMLImageElement[]>;

const sources = new WeakMap<HTMLImageElement, string>();

export function imagePool(root: ParentNode): ImagePool {
  const pool: ImagePool = new Map();
  for (const img of root.querySelectorAll("img")) {
    const src = sources.get(img);
    if (src === undefined) continue;
    const same = pool.get(src);
    if (same) same.push(img);
    else pool.set(src, [img]);
  }
  return pool;
}

function image(src: string, className: string, height: number, pool?: ImagePool): HTMLImageElement {
  let img = pool?.get(src)?.pop();
  if (!img) {
    img = document.createElement("img");
    img.alt = "";
    img.src = src;
    sources.set(img, src);
  }
  img.className = className;
  img.style.height = inches(height);
  return img;
}

function renderItem(item: SheetItem, pool?: ImagePool): HTMLElement {
  const el = document.createElement("div");
  el.className = item.className;
  const style = el.style;
  if (item.left !== undefined) style.left = inches(item.left);
  else if (item.right !== undefined) style.left = "auto";
  if (item.right !== undefined) style.right = inches(item.right);
  if (item.top !== undefined) style.top = inches(item.top);
  if (item.width !== undefined) style.width = inches(item.width);
  if (item.height !== undefined) style.height = inches(item.height);
  if (item.css) Object.assign(style, item.css);
  if (item.html !== undefined) el.innerHTML = item.html;
  else if (item.text !== undefined) el.textContent = item.text;
  if (item.image) el.appendChild(image(item.image.src, item.image.className, item.image.height, pool));
  if (item.drag) el.dataset.drag = formatRef(item.drag);
  if (item.edit) el.dataset.edit = formatRef(item.edit);
  if (item.tag) el.dataset.tag = item.tag;
  if (item.title) el.title = item.title;
  return el;
}

export function renderSheet(layout: SheetLayout, pool?: ImagePool): HTMLElement {
  const sheet = document.createElement("div");
  sheet.className = layout.className;
  sheet.style.fontSize = layout.fontSize;
  sheet.style.fontFamily = layout.fontFamily;
  sheet.style.setProperty("--lblf", layout.labelFamily);
  sheet.append(...layout.items.map((item) => renderItem(item, pool)));
  return sheet;
}

/** The sheet for the account and check as data, reading the document's shared settings once. */
export function sheetLayoutFor(a: Account, c: CheckDraft, mode: SheetMode, slot?: number): SheetLayout {
  const fonts = Array.isArray(S.fonts) ? S.fonts : [];
  return layoutSheet({ account: a, check: c, mode, slot, micrMap: S.micrMap, fonts, measure: measureText });
}

/**
 * A detached sheet for the account and check; `pool` lends it the images of the sheet it
 * replaces.
 */
export function buildSheet(a: Account, c: CheckDraft, mode: SheetMode, slot?: number, pool?: ImagePool): HTMLElement {
  return renderSheet(sheetLayoutFor(a, c, mode, slot), pool);
}

/** One print sheet holding several checks of the account, each in the position given with it. */
export function buildChecksSheet(a: Account, placed: ReadonlyArray<{ check: CheckDraft; slot?: number }>, mode: SheetMode): HTMLElement {
  const fonts = Array.isArray(S.fonts) ? S.fonts : [];
  return renderSheet(layoutChecks(placed.map(({ check, slot }) => ({ account: a, check, mode, slot, micrMap: S.micrMap, fonts, measure: measureText }))));
}
