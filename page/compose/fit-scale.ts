// How large a sheet is drawn in a preview column. Pure, so that the drag on the preview can turn
// screen pixels back into sheet inches with the very factor the fit applied.

export type Zoom = "check" | "page";

/** CSS pixels per inch on screen. */
export const PX_PER_IN = 96;
/** The margin of paper shown around the check at zoom "check", in inches. */
export const PAD = 0.12;
const PAGE_WIDTH = 8.5;

/** The factor a sheet is scaled by to fill a column `width` px wide, for a check `W` in wide. */
export function fitScale(zoom: Zoom, width: number, W: number): number {
  return zoom === "check" ? width / ((W + 2 * PAD) * PX_PER_IN) : width / (PAGE_WIDTH * PX_PER_IN);
}
