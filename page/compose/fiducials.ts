// The four square marks of the alignment test: ArUco markers of the 4×4 dictionary (as OpenCV's
// DICT_4X4_50 draws them), so a photo of the printed test can be measured against their exact page
// positions. The marks sit in the left and right margins' columns; how far down depends on where
// the check is, so that no mark ever covers what the test is there to show. A mark's id says
// where it is: id = 4 × step + corner. The host's measuring core (src/lib/photo_measure.hpp) reads
// positions from ids by the same rule; the two change together.
import type { SheetItem } from "./sheet-layout";

/** Side of a marker, its black border included, in inches: 6 cells of 1/12 in. */
export const MARKER_SIZE = 0.5;
/** Left edge of the left column and of the right column of marks. */
const COLUMNS = [0.5, 7.5] as const;
/** Top of the upper marks at step 0, and how far each step moves them down; the lower marks start
 * at the bottom and move up. Ten steps: the upper marks never pass 5.0 in, the lower never 5.5 in. */
const UPPER_TOP = 0.5;
const LOWER_TOP = 10.0;
const STEP = 0.5;
const STEPS = 10;
/** The ink a mark may not come near: the check's area, with room for its tags and frame. */
const CLEARANCE = 0.15;

export type Corner = 0 | 1 | 2 | 3; // top left, top right, bottom right, bottom left

/** Top-left corner of the mark with this id, in page inches. */
export function markerOrigin(id: number): [number, number] {
  const corner = id % 4;
  const step = Math.floor(id / 4);
  const x = corner === 0 || corner === 3 ? COLUMNS[0] : COLUMNS[1];
  const y = corner < 2 ? UPPER_TOP + STEP * step : LOWER_TOP - STEP * step;
  return [x, y];
}

/** A rectangle on the page: left, top, width, height in inches. */
export type Box = readonly [number, number, number, number];

function overlaps(a: Box, b: Box): boolean {
  return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

/** A mark's paper, its white quiet zone included. */
function markBox(id: number): Box {
  const cell = MARKER_SIZE / 6;
  const [x, y] = markerOrigin(id);
  return [x - cell, y - cell, MARKER_SIZE + 2 * cell, MARKER_SIZE + 2 * cell];
}

/** The ids of the four marks, top left first then clockwise: the first step of each pair whose
 * marks stay clear of the check. Where no step is clear the outermost is kept. */
export function markerIds(check: Box): [number, number, number, number] {
  const keepOut: Box = [check[0] - CLEARANCE, check[1] - CLEARANCE, check[2] + 2 * CLEARANCE, check[3] + 2 * CLEARANCE];
  const stepFor = (corners: readonly Corner[]): number => {
    for (let step = 0; step < STEPS; step++) {
      if (corners.every((corner) => !overlaps(markBox(4 * step + corner), keepOut))) return step;
    }
    return 0;
  };
  const upper = stepFor([0, 1]);
  const lower = stepFor([2, 3]);
  return [4 * upper, 4 * upper + 1, 4 * lower + 2, 4 * lower + 3];
}

/** The inner 4×4 cells of DICT_4X4_50's markers by id, row by row, 1 = white, as OpenCV draws them
 * (the host's tests hold this table against OpenCV's own). */
const MARKER_BITS = [
  "1011010100110010", "0000111110011010", "0011001100101101", "1001100101000110",
  "0101010010011110", "0111100111001101", "1001111000101110", "1100010011110010",
  "1111111011011010", "1100111101010110", "1111100110010001", "0001000110100111",
  "0000111010110111", "0010101000001111", "0010010010110001", "0010011000111110",
  "0100011001100101", "0110011000000000", "0110110001011110", "0111011010101111",
  "1000011010001011", "1011000000101011", "1100110011010101", "1101110110000010",
  "1111111001000111", "1001010001110001", "1010110011100100", "1010010101010100",
  "0010000100100011", "0011010001101111", "0100010000010101", "0101011110110010",
  "1001111011001111", "1111000011001011", "0000100010101110", "0000100100101001",
  "0001100001110101", "0000010011111111", "0000110111110110", "0001110001011010",
];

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

/** The markers as sheet items, placed clear of the check's area (before the shift); they move with
 * the whole-print shift like the check they measure. */
export function markerItems(check: Box, ox: number, oy: number): SheetItem[] {
  const cell = MARKER_SIZE / 6;
  return markerIds(check).map((id) => {
    const [x, y] = markerOrigin(id);
    return {
      className: "fiducial",
      left: x - cell + ox,
      top: y - cell + oy,
      width: MARKER_SIZE + 2 * cell,
      height: MARKER_SIZE + 2 * cell,
      html: markerSvg(MARKER_BITS[id]!),
    };
  });
}
