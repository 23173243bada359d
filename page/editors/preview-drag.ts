// The preview as a handle on the check: dragging an item moves what it shows, a double-click
// opens the control that edits it, on whichever tab that control lives.
import { A, commit, type Slice } from "../state/store";
import { previewScale } from "../compose/fit";
import { parseRef } from "../compose/sheet-layout";
import { showTab } from "../shell/dom";
import { renderPreview } from "../shell/render";
import { dragStart, draggedTo, dragTarget, pixelsPerInch, type DragStart, type Movable } from "./drag-rules";

interface Drag extends DragStart {
  target: Movable;
  /** What the drag writes: a value's place, the logo's, or an extra text line's. */
  slice: Slice;
  pointerId: number;
  moved: boolean;
}

let drag: Drag | null = null;
let raf = false;
/** The edit target under the last press on a preview: a double-click after a redraw lands on new elements. */
let lastEdit = "";

function nearest(e: Event, attribute: "edit" | "drag"): string {
  const start = e.target instanceof Element ? e.target : null;
  return start?.closest<HTMLElement>(`[data-${attribute}]`)?.dataset[attribute] ?? "";
}

/** One sheet rebuild per animation frame, however many pointer moves arrive. */
function requestRender(): void {
  if (raf) return;
  raf = true;
  requestAnimationFrame(() => {
    raf = false;
    renderPreview();
  });
}

function onPointerDown(wrap: HTMLElement, e: PointerEvent): void {
  lastEdit = nearest(e, "edit");
  if (e.button !== 0 || drag) return;
  const ref = parseRef(nearest(e, "drag"));
  const target = ref ? dragTarget(A(), ref.kind, ref.key) : null;
  if (!target) return;
  e.preventDefault();
  const slice: Slice = ref!.kind === "field" ? "fields" : ref!.kind === "text" ? "texts" : "look";
  drag = { ...dragStart(target, e.clientX, e.clientY, pixelsPerInch(previewScale(wrap))), target, slice, pointerId: e.pointerId, moved: false };
  // On the container, not the item: every render replaces the item, and the capture must outlive it.
  try {
    wrap.setPointerCapture(e.pointerId);
  } catch {
    // A pointer that is no longer active cannot be captured; its moves still reach the container.
  }
}

function onPointerMove(e: PointerEvent): void {
  if (!drag || e.pointerId !== drag.pointerId) return;
  if (!drag.moved && e.clientX === drag.sx && e.clientY === drag.sy) return;
  const at = draggedTo(drag, e.clientX, e.clientY);
  drag.target.x = at.x;
  drag.target.y = at.y;
  drag.moved = true;
  requestRender();
}

function onPointerEnd(e: PointerEvent): void {
  if (!drag || e.pointerId !== drag.pointerId) return;
  const { moved, slice } = drag;
  drag = null;
  // The moves wrote the place as the pointer went, so the preview could follow: one commit at
  // the release saves it and brings the controls that show it up to date.
  if (moved) commit(() => undefined, [slice]);
}

/** Attaches dragging and double-click editing to one preview container. */
export function bindDrag(wrap: HTMLElement): void {
  wrap.addEventListener("pointerdown", (e) => onPointerDown(wrap, e));
  wrap.addEventListener("pointermove", onPointerMove);
  wrap.addEventListener("pointerup", onPointerEnd);
  wrap.addEventListener("pointercancel", onPointerEnd);
  wrap.addEventListener("dblclick", (e) => {
    e.preventDefault();
    goEdit(nearest(e, "edit") || lastEdit);
  });
}

type EditTab = "accounts" | "write" | "design" | "layout";

/** The tab and the control of an edit target, or null when the target names nothing. */
function editControl(kind: string, key: string): { tab: EditTab; find: () => HTMLElement | null } | null {
  const byAttribute = (tab: string, attribute: string) => () =>
    [...document.querySelectorAll<HTMLElement>(`#tab-${tab} [${attribute}]`)].find((el) => el.getAttribute(attribute) === key) ?? null;
  switch (kind) {
    case "acct":
      return { tab: "accounts", find: byAttribute("accounts", "data-a") };
    case "write":
      return { tab: "write", find: () => document.getElementById(key) };
    case "lbl":
      return { tab: "design", find: byAttribute("design", "data-lbl") };
    case "text":
      return {
        tab: "design",
        find: () =>
          [...document.querySelectorAll<HTMLElement>("#textList [data-tid]")]
            .find((box) => box.dataset.tid === key)
            ?.querySelector<HTMLElement>('[data-t="text"]') ?? null,
      };
    case "design":
      return key === "sig"
        ? { tab: "layout", find: () => document.getElementById("btnSig") }
        : { tab: "design", find: () => document.getElementById("btnLogo") };
    default:
      return null;
  }
}

/** Shows, focuses and selects the control that edits an edit target; nothing for an empty one. */
export function goEdit(target: string): void {
  const ref = parseRef(target);
  const control = ref ? editControl(ref.kind, ref.key) : null;
  if (!control) return;
  showTab(control.tab);
  const el = control.find();
  if (!el) return;
  el.scrollIntoView({ block: "center", behavior: "smooth" });
  el.focus({ preventScroll: true });
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) {
    try {
      el.select();
    } catch {
      // Some inputs (number, date) take focus but refuse a text selection.
    }
  }
}
