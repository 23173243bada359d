// Turns a sheet layout into the page's elements: every item placed absolutely in inches on an
// 8.5 × 11 in sheet. The same builder makes the preview, the print and the alignment test, so
// what the user sees is what the printer gets. Styles come from sheet.css; positions are set
// through the CSSOM because the page's policy refuses style attributes in markup.
//
// What reaches the paper (text, rules, boxes, images) is drawn in one SVG layer over the whole
// sheet, in points: both engines place SVG text by its baseline and shapes at fractional
// positions, where HTML text and borders are snapped to whole CSS pixels (up to 0.016 in off).
// Each item's element stays underneath, unseen, as the box the preview's pointer and the
// alignment sheet's dashed outlines work on.
import { S } from "../state/store";
import type { Account, CheckDraft } from "../state/types";
import { measureFace, measureText } from "./measure";
import { formatRef, layoutChecks, layoutSheet, type InkLine, type InkShape, type SheetItem, type SheetLayout, type SheetMode } from "./sheet-layout";

export type { SheetMode };

function inches(n: number): string {
  return `${n}in`;
}

/**
 * Image elements of a sheet about to be replaced, by their source. A rebuilt item moves an
 * element whose source did not change instead of making a new one: a new element decodes its
 * data URL again, which for a large logo costs a browser more than the rest of the sheet.
 */
export type ImagePool = Map<string, Array<HTMLImageElement | SVGImageElement>>;

const sources = new WeakMap<Element, string>();

export function imagePool(roots: Iterable<ParentNode>): ImagePool {
  const pool: ImagePool = new Map();
  for (const root of roots) {
    for (const img of root.querySelectorAll<HTMLImageElement | SVGImageElement>("img, image")) {
      const src = sources.get(img);
      if (src === undefined) continue;
      const same = pool.get(src);
      if (same) same.push(img);
      else pool.set(src, [img]);
    }
  }
  return pool;
}

/** Takes an element of the kind wanted and of that source out of the pool. */
function fromPool<T extends HTMLImageElement | SVGImageElement>(pool: ImagePool | undefined, src: string, kind: new () => T): T | undefined {
  const same = pool?.get(src);
  const at = same?.findIndex((el) => el instanceof kind) ?? -1;
  return at < 0 ? undefined : (same!.splice(at, 1)[0] as T);
}

function image(src: string, className: string, height: number, pool?: ImagePool): HTMLImageElement {
  let img = fromPool(pool, src, HTMLImageElement);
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

const SVG = "http://www.w3.org/2000/svg";
const PT_PER_IN = 72;

function svg<K extends keyof SVGElementTagNameMap>(tag: K, attributes: Record<string, string | number> = {}): SVGElementTagNameMap[K] {
  const el = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) el.setAttribute(name, String(value));
  return el;
}

function inkLine(line: InkLine): SVGElement {
  // A line cut off at its field's end is drawn in a viewport of that width, which clips it.
  const x = line.clip === undefined ? line.x * PT_PER_IN : 0;
  const text = svg("text", { x, y: line.y * PT_PER_IN });
  if (line.anchor && line.anchor !== "start") text.setAttribute("text-anchor", line.anchor);
  for (const run of line.runs) {
    const span = svg("tspan");
    const style = span.style;
    style.fontFamily = run.font.family;
    style.fontSize = `${run.font.pt}px`;
    style.fontWeight = String(run.font.weight);
    if (run.font.italic) style.fontStyle = "italic";
    if (run.font.spacing) style.letterSpacing = `${run.font.spacing}em`;
    span.setAttribute("fill", run.font.color ?? "#000");
    span.textContent = run.text;
    text.appendChild(span);
  }
  if (line.clip === undefined) return text;
  const viewport = svg("svg", { x: line.x * PT_PER_IN, y: 0, width: line.clip * PT_PER_IN, height: 11 * PT_PER_IN });
  viewport.appendChild(text);
  return viewport;
}

function inkShape(shape: InkShape): SVGRectElement {
  const k = PT_PER_IN;
  if (!shape.stroke) return svg("rect", { x: shape.x * k, y: shape.y * k, width: shape.w * k, height: shape.h * k, fill: shape.fill ?? "#000" });
  // A stroke straddles its path: the path runs half its width inside the outer edges.
  const { width, color, dash } = shape.stroke;
  const rect = svg("rect", {
    x: (shape.x + width / 2) * k, y: (shape.y + width / 2) * k, width: (shape.w - width) * k, height: (shape.h - width) * k,
    fill: "none", stroke: color, "stroke-width": width * k,
  });
  if (dash) rect.setAttribute("stroke-dasharray", String(dash * k));
  return rect;
}

/** An item's ink: its text lines, its shapes and its image, in one group of the sheet's SVG layer. */
function inkGroup(item: SheetItem, pool?: ImagePool): SVGGElement | null {
  if (!item.ink?.length && !item.shapes?.length && !item.image) return null;
  const g = svg("g");
  for (const shape of item.shapes ?? []) g.appendChild(inkShape(shape));
  for (const line of item.ink ?? []) g.appendChild(inkLine(line));
  if (item.image && item.left !== undefined && item.top !== undefined) {
    // As tall as the layout says, as wide as its proportions make it, from its top-left corner.
    let picture = fromPool(pool, item.image.src, SVGImageElement);
    if (!picture) {
      picture = svg("image", { href: item.image.src, preserveAspectRatio: "xMinYMin meet" });
      sources.set(picture, item.image.src);
    }
    const at = { x: item.left * PT_PER_IN, y: item.top * PT_PER_IN, width: 11 * PT_PER_IN, height: item.image.height * PT_PER_IN };
    for (const [name, value] of Object.entries(at)) picture.setAttribute(name, String(value));
    g.appendChild(picture);
  }
  return g;
}

/** The ink group drawn for each item element. */
const inkOf = new WeakMap<Element, SVGGElement>();

function inkLayer(): SVGSVGElement {
  const layer = svg("svg", { class: "ink", viewBox: `0 0 ${8.5 * PT_PER_IN} ${11 * PT_PER_IN}`, "aria-hidden": "true" });
  layer.setAttributeNS("http://www.w3.org/XML/1998/namespace", "xml:space", "preserve");
  return layer;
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
  // Text drawn in the ink layer stays in the element, unseen, so that the element keeps its size.
  // On the alignment sheet the element's dashed outline and tag print: only its text is hidden.
  const holder = item.ink?.length && item.tag ? el.appendChild(document.createElement("span")) : el;
  if (holder !== el) holder.className = "unseen";
  if (item.html !== undefined) holder.innerHTML = item.html;
  else if (item.text !== undefined) holder.textContent = item.text;
  if (item.image) el.appendChild(image(item.image.src, item.image.className, item.image.height, pool));
  const ink = inkGroup(item, pool);
  if (ink) {
    el.dataset.ink = "";
    inkOf.set(el, ink);
  }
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
  const elements = layout.items.map((item) => renderItem(item, pool));
  const layer = inkLayer();
  layer.append(...elements.flatMap((el) => inkOf.get(el) ?? []));
  sheet.append(...elements, layer);
  return sheet;
}

/**
 * Shows the sheet in a container, changing only what differs from the sheet it shows now: a
 * keystroke changes one or two items, and every element made anew must be styled, shaped and
 * laid out again. Elements of unchanged items stay as they are, in the new order.
 */
export function drawSheet(container: HTMLElement, layout: SheetLayout): void {
  // The container may hold other elements beside the sheet (the preview's text alternative).
  const sheet = container.querySelector(":scope > .sheet");
  const layer = sheet?.lastElementChild;
  if (!(sheet instanceof HTMLElement) || !(layer instanceof SVGSVGElement)) {
    const fresh = renderSheet(layout, imagePool([container]));
    if (sheet) sheet.replaceWith(fresh);
    else container.append(fresh);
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
  const leaving = [...sheet.children].filter((el) => el !== layer && !keptSet.has(el));
  const pool = imagePool([...leaving, ...leaving.flatMap((el) => inkOf.get(el) ?? [])]);
  const next = layout.items.map((item, i) => kept[i] ?? renderItem(item, pool, keys[i]));
  for (const el of leaving) el.remove();
  let at = sheet.firstChild;
  for (const el of next) {
    if (el === at) at = at.nextSibling;
    else sheet.insertBefore(el, at);
  }
  // The layer stays last, above the items, its groups in the items' order; kept items keep their ink.
  // It is moved only when items were put after it: a moved layer takes its images out of the
  // document and back, and WebKit then loads each one again from its data URL (megabytes parsed
  // in the page and sent to the program, on every keystroke).
  if (sheet.lastChild !== layer) sheet.appendChild(layer);
  for (const el of leaving) inkOf.get(el)?.remove();
  let inkAt = layer.firstChild;
  for (const el of next) {
    const ink = inkOf.get(el);
    if (!ink) continue;
    if (ink === inkAt) inkAt = inkAt.nextSibling;
    else layer.insertBefore(ink, inkAt);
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
