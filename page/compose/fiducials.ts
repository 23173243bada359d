// The four square marks of the alignment test: ArUco markers of the 4×4 dictionary (ids 0–3, as
// OpenCV's DICT_4X4_50 draws them), so a photo of the printed test can be measured against their
// exact page positions. The host's measuring core (src/lib/photo_measure.cpp) holds the same
// positions; the two tables change together.
import type { SheetItem } from "./sheet-layout";

/** Side of a marker, its black border included, in inches: 6 cells of 1/12 in. */
export const MARKER_SIZE = 0.5;

/** Top-left corner of each marker on the page, in inches; id 0 top left, then clockwise. */
export const MARKER_ORIGINS: ReadonlyArray<readonly [number, number]> = [
  [0.5, 0.5],
  [7.5, 0.5],
  [7.5, 10.0],
  [0.5, 10.0],
];

/** The inner 4×4 cells, row by row, 1 = white. */
const MARKER_BITS = ["1011010100110010", "0000111110011010", "0011001100101101", "1001100101000110"];

function markerSvg(bits: string): string {
  // A white quiet zone of one cell all round, so whatever lies under a mark never touches its border.
  let cells = "";
  for (let i = 0; i < 16; i++) if (bits[i] === "1") cells += `<rect x="${2 + (i % 4)}" y="${2 + Math.floor(i / 4)}" width="1" height="1"/>`;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8" width="100%" height="100%" shape-rendering="crispEdges">` +
    `<rect width="8" height="8" fill="#fff"/><rect x="1" y="1" width="6" height="6" fill="#000"/>` +
    `<g fill="#fff">${cells}</g></svg>`
  );
}

/** The markers as sheet items; they move with the whole-print shift like the check they measure. */
export function markerItems(ox: number, oy: number): SheetItem[] {
  const cell = MARKER_SIZE / 6;
  return MARKER_ORIGINS.map(([x, y], id) => ({
    className: "fiducial",
    left: x - cell + ox,
    top: y - cell + oy,
    width: MARKER_SIZE + 2 * cell,
    height: MARKER_SIZE + 2 * cell,
    html: markerSvg(MARKER_BITS[id]!),
  }));
}
