// Fits the preview sheets to their columns at the shared zoom. Only the transform and the
// container's height change: zooming and resizing never rebuild a sheet.
import { checkToPage, type SheetGeometry } from "./geometry";
import { PAD, PX_PER_IN, fitScale, type Zoom } from "./fit-scale";

export { PX_PER_IN, type Zoom };

let zoom: Zoom = "check";
/** Where the check sits on the sheets shown now; zoom buttons and resizes fit to it again. */
let shown: Pick<SheetGeometry, "left" | "top" | "W" | "H"> = { left: 0, top: 0, W: 8.5, H: 3.5 };
const scales = new WeakMap<Element, number>();
/**
 * Container widths as the resize observer last saw them. Reading `clientWidth` instead would
 * force a layout inside every input handler that redraws the preview.
 */
const observedWidths = new WeakMap<Element, number>();

export function previewZoom(): Zoom {
  return zoom;
}

/** The factor from sheet inches × 96 to screen pixels in this container, as last fitted (1 before). */
export function previewScale(container: Element): number {
  return scales.get(container) ?? 1;
}

export function previewContainers(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(".preview-wrap")];
}

/**
 * The containers on the tab that is open. A hidden container has no width to fit to (reading it
 * would force a layout on every keystroke); it is fitted when its tab opens.
 */
export function shownPreviewContainers(): HTMLElement[] {
  return previewContainers().filter((wrap) => !wrap.closest(".tab:not(.on)"));
}

export function fitPreview(g: Pick<SheetGeometry, "left" | "top" | "W" | "H"> = shown): void {
  shown = g;
  const corner = checkToPage(g, -PAD, -PAD);
  for (const wrap of shownPreviewContainers()) {
    const sheet = wrap.querySelector<HTMLElement>(".sheet");
    // A container that has just been shown has not been measured by the observer yet.
    const width = observedWidths.get(wrap) || wrap.clientWidth;
    if (!sheet || width === 0) continue;
    const s = fitScale(zoom, width, g.W);
    if (zoom === "check") {
      // The frame is the paper's check position: a whole-print shift moves items inside an unmoved frame.
      const h = g.H + 2 * PAD;
      sheet.style.transform = `scale(${s}) translate(${-corner.x}in, ${-corner.y}in)`;
      wrap.style.height = `${h * PX_PER_IN * s}px`;
    } else {
      sheet.style.transform = `scale(${s})`;
      wrap.style.height = `${11 * PX_PER_IN * s}px`;
    }
    scales.set(wrap, s);
  }
}

function setZoom(next: Zoom): void {
  zoom = next;
  for (const button of document.querySelectorAll<HTMLElement>("[data-zoom]")) {
    button.classList.toggle("on", button.dataset.zoom === next);
  }
  fitPreview();
}

let bound = false;

export function bindPreview(): void {
  if (bound) return;
  bound = true;
  for (const button of document.querySelectorAll<HTMLElement>("[data-zoom]")) {
    button.addEventListener("click", () => setZoom(button.dataset.zoom === "page" ? "page" : "check"));
  }
  if (typeof ResizeObserver === "undefined") return;
  let queued = false;
  const observer = new ResizeObserver((entries) => {
    // The fit sets each container's height; only a new width calls for a new fit. The fit waits
    // for the next frame because resizing an observed box inside its own callback is an error.
    let widthChanged = false;
    for (const entry of entries) {
      // Layout is fresh while observers are told, so this read costs nothing.
      const width = entry.target.clientWidth;
      if (observedWidths.get(entry.target) !== width) {
        observedWidths.set(entry.target, width);
        widthChanged = true;
      }
    }
    if (!widthChanged || queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      fitPreview();
    });
  });
  for (const wrap of previewContainers()) observer.observe(wrap);
}
