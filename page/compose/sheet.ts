// Turns a sheet layout into the page's elements: every item placed absolutely in inches on an
// 8.5 × 11 in sheet. The same builder makes the preview, the print and the alignment test, so
// what the user sees is what the printer gets. Styles come from sheet.css; positions are set
// through the CSSOM because the page's policy refuses style attributes in markup.
import { S } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { measureFace, measureText } from "./measure";
import { formatRef, layoutChecks, layoutSheet, type SheetItem, type SheetLayout, type SheetMode } from "./sheet-layout";

export type { SheetMode };

function inches(n: number): string {
  return `${n}in`;
}

/**
 * Image elements of a sheet about to be replaced, by their source. A rebuilt item moves an
 * element whose source did not change instead of making a new one: a new element decodes its
 * data URL again, which for a large logo costs a browser more than the rest of the sheet.
 */
export type ImagePool = Map<string, HTMLImageElement[]>;

const sources = new WeakMap<HTMLImageElement, string>();

export function imagePool(roots: Iterable<ParentNode>): ImagePool {
  const pool: ImagePool = new Map();
  for (const root of roots) {
    for (const img of root.querySelectorAll("img")) {
      const src = sources.get(img);
      if (src === undefined) continue;
      const same = pool.get(src);
      if (same) same.push(img);
      else pool.set(src, [img]);
    }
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

/** What an item's element was made from, so a redraw can keep an element whose item is unchanged. */
interface Made {
  key: string;
  src: string | undefined;
}

const madeFrom = new WeakMap<Element, Made>();

/** Everything of an item but its image's source, which is compared apart (it may be megabytes). */
function itemKey(item: SheetItem): string {
  const { image: img, ...rest } = item;
  return JSON.stringify([rest, img?.className, img?.height]);
}

function renderItem(item: SheetItem, pool?: ImagePool, key = itemKey(item)): HTMLElement {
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
  madeFrom.set(el, { key, src: item.image?.src });
  return el;
}

function styleSheetRoot(sheet: HTMLElement, layout: SheetLayout): void {
  sheet.className = layout.className;
  sheet.style.fontSize = layout.fontSize;
  sheet.style.fontFamily = layout.fontFamily;
  sheet.style.setProperty("--lblf", layout.labelFamily);
}

export function renderSheet(layout: SheetLayout, pool?: ImagePool): HTMLElement {
  const sheet = document.createElement("div");
  styleSheetRoot(sheet, layout);
  sheet.append(...layout.items.map((item) => renderItem(item, pool)));
  return sheet;
}

/**
 * Shows the sheet in a container, changing only what differs from the sheet it shows now: a
 * keystroke changes one or two items, and every element made anew must be styled, shaped and
 * laid out again. Elements of unchanged items stay as they are, in the new order.
 */
export function drawSheet(container: HTMLElement, layout: SheetLayout): void {
  const sheet = container.firstElementChild;
  if (!(sheet instanceof HTMLElement) || container.childElementCount !== 1 || !sheet.classList.contains("sheet")) {
    container.replaceChildren(renderSheet(layout, imagePool([container])));
    return;
  }
  styleSheetRoot(sheet, layout);
  const unchanged = new Map<string, Element[]>();
  for (const el of sheet.children) {
    const made = madeFrom.get(el);
    if (!made) continue;
    const same = unchanged.get(made.key);
    if (same) same.push(el);
    else unchanged.set(made.key, [el]);
  }
  const keys = layout.items.map(itemKey);
  const kept = layout.items.map((item, i) => {
    const same = unchanged.get(keys[i]!);
    const at = same?.findIndex((el) => madeFrom.get(el)!.src === item.image?.src) ?? -1;
    return at < 0 ? undefined : same!.splice(at, 1)[0];
  });
  const keptSet = new Set(kept);
  const leaving = [...sheet.children].filter((el) => !keptSet.has(el));
  const pool = imagePool(leaving);
  const next = layout.items.map((item, i) => kept[i] ?? renderItem(item, pool, keys[i]));
  for (const el of leaving) el.remove();
  let at = sheet.firstChild;
  for (const el of next) {
    if (el === at) at = at.nextSibling;
    else sheet.insertBefore(el, at);
  }
}

/** The sheet for the account and check as data, reading the document's shared settings once. */
export function sheetLayoutFor(a: Account, c: CheckDraft, mode: SheetMode, slot?: number): SheetLayout {
  const fonts = Array.isArray(S.fonts) ? S.fonts : [];
  return layoutSheet({ account: a, check: c, mode, slot, micrMap: S.micrMap, fonts, measure: measureText, faceMeasure: measureFace });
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
  return renderSheet(layoutChecks(placed.map(({ check, slot }) => ({ account: a, check, mode, slot, micrMap: S.micrMap, fonts, measure: measureText, faceMeasure: measureFace }))));
}
