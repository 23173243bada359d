// What a drag on the preview moves and where: the stored position behind a drag reference, and
// the pointer's travel in screen pixels turned into sheet inches. Pure, so every zoom, format and
// anchor can be checked without a browser; preview-drag.ts does the pointer handling.
import { fieldsFor, r2, FIELD_KEYS } from "../compose/geometry";
import { PX_PER_IN } from "../compose/fit-scale";
import { storedNumber } from "../state/doc";
import type { Account } from "../state/types";

/** A stored position a drag writes into: only its x and y change. */
export interface Movable {
  x: unknown;
  y: unknown;
}

/**
 * The stored position that a drag reference moves on the account, or null. A field is measured
 * from the check's corner in its format group's positions, the logo likewise, an extra text line
 * from its own anchor (check or page): the drag adds the same distance to whichever it is, so a
 * custom format's corner and a page-anchored line need no conversion.
 */
export function dragTarget(a: Account, kind: string, key: string): Movable | null {
  if (kind === "field") {
    if (!(FIELD_KEYS as readonly string[]).includes(key)) return null;
    return (fieldsFor(a) as Record<string, Movable>)[key] ?? null;
  }
  if (kind === "logo") {
    if (!a.logoPos || typeof a.logoPos !== "object") a.logoPos = { x: 0.45, y: 0.25, h: 0.6 };
    return a.logoPos;
  }
  if (kind === "text") {
    const lines = Array.isArray(a.texts) ? a.texts : [];
    return lines.find((t) => t && String(t.id) === key) ?? null;
  }
  return null;
}

/** Screen pixels per sheet inch in a preview fitted with `scale`. */
export function pixelsPerInch(scale: number): number {
  return PX_PER_IN * scale;
}

/** Where a drag began: the pointer in screen pixels, the object in inches, and the factor between. */
export interface DragStart {
  sx: number;
  sy: number;
  x: number;
  y: number;
  k: number;
}

export function dragStart(target: Movable, sx: number, sy: number, k: number): DragStart {
  return { sx, sy, x: storedNumber(target.x), y: storedNumber(target.y), k };
}

/** The object's position with the pointer at (px, py), to the hundredth of an inch. */
export function draggedTo(start: DragStart, px: number, py: number): { x: number; y: number } {
  // "+ 0" turns a rounded −0 into 0, which the inputs would otherwise show as "-0".
  return { x: r2(start.x + (px - start.sx) / start.k) + 0, y: r2(start.y + (py - start.sy) / start.k) + 0 };
}
