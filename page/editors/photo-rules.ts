// What a measured photo of the alignment test says, and the shift that cancels it. Pure, so the
// sentence and the proposal are checked for every kind of print without a host.

/** The host's measurement (src/lib/photo_command.hpp). */
export interface PhotoMeasurement {
  frame: "paper" | "scan";
  /** Where the page's centre landed on the paper, right and down from where it belongs, inches. */
  offsetX: number;
  offsetY: number;
  scaleX: number;
  scaleY: number;
  /** Degrees, clockwise. */
  rotation: number;
  /** The scale bar's printed length, measured along it; null when it wasn't clear in the picture. */
  scaleBar: number | null;
  residual: number;
  /** The paper at true size, 100 dpi, as a JPEG data URL. */
  stock: string;
}

export function isPhotoMeasurement(value: unknown): value is PhotoMeasurement {
  if (!value || typeof value !== "object") return false;
  const m = value as Record<string, unknown>;
  const numbers = ["offsetX", "offsetY", "scaleX", "scaleY", "rotation", "residual"];
  const finite = (v: unknown) => typeof v === "number" && Number.isFinite(v);
  return (m.frame === "paper" || m.frame === "scan") && typeof m.stock === "string" &&
    numbers.every((key) => finite(m[key])) && (m.scaleBar === null || finite(m.scaleBar));
}

const hundredths = (n: number) => Math.round(n * 100) / 100;
const inches = (n: number) => `${Math.abs(hundredths(n)).toFixed(2)} in`;

/**
 * The shift that cancels the measured offset. The marks were printed with the account's shift
 * in place, so the offset measured is the printer's own plus that shift.
 */
export function proposedShift(offX: number, offY: number, m: Pick<PhotoMeasurement, "offsetX" | "offsetY">): { offX: number; offY: number } {
  // Less than a hundredth is within what a photo measures: the shift stays, rather than wander
  // by a hundredth from one photo to the next. + 0 turns a rounded -0 into 0.
  const cancel = (shift: number, offset: number) => (Math.abs(offset) < 0.01 ? shift : hundredths(shift - offset) + 0);
  return { offX: cancel(offX, m.offsetX), offY: cancel(offY, m.offsetY) };
}

function placeWords(m: PhotoMeasurement): string {
  // As the proposal does, less than a hundredth counts as none.
  const within = (n: number) => (Math.abs(n) < 0.01 ? 0 : hundredths(n));
  const x = within(m.offsetX), y = within(m.offsetY);
  if (x === 0 && y === 0) return "The test printed where it belongs on the paper, to within a hundredth of an inch";
  const parts: string[] = [];
  if (x !== 0) parts.push(`${inches(x)} too far ${x > 0 ? "right" : "left"}`);
  if (y !== 0) parts.push(`${inches(y)} too ${y > 0 ? "low" : "high"}`);
  return `The test printed ${parts.join(" and ")} on the paper`;
}

function scaleWords(m: PhotoMeasurement): string {
  const near = (s: number, to: number, by: number) => Math.abs(s - to) <= by;
  if (near(m.scaleX, 1, 0.003) && near(m.scaleY, 1, 0.003)) return "";
  const percent = (s: number) => `${(Math.round(s * 1000) / 10).toFixed(1)} %`;
  const named = near(m.scaleX, 0.97, 0.006) && near(m.scaleY, 0.97, 0.006)
    ? `at 97 % ("Fit to page")`
    : near(m.scaleX, m.scaleY, 0.003)
      ? `at ${percent((m.scaleX + m.scaleY) / 2)} of its size`
      : `at ${percent(m.scaleX)} across and ${percent(m.scaleY)} down`;
  return `, ${named}: in the print dialog set Scale to 100 % (or Actual size)`;
}

/** The measurement in sentences, ending with the shift Accept would set. */
export function photoSentence(m: PhotoMeasurement, shift: { offX: number; offY: number }): string {
  const turned = Math.abs(m.rotation) >= 0.1
    ? ` The page is turned ${Math.abs(m.rotation).toFixed(1)}° ${m.rotation > 0 ? "clockwise" : "counterclockwise"} on the paper, so the paper went in crooked.`
    : "";
  const bar = m.scaleBar === null
    ? "The 4-inch scale bar isn't clear in the picture, so the scale comes from the corner marks alone."
    : `The 4-inch scale bar measures ${m.scaleBar.toFixed(3)} in.`;
  const frame = m.frame === "scan"
    ? " Measured against the scan's own frame (a flatbed scan with a white lid), so the paper must lie square in the scanner's corner."
    : "";
  const direction = (n: number, plus: string, minus: string) => `${inches(n)} ${n >= 0 ? plus : minus}`;
  return `${placeWords(m)}${scaleWords(m)}.${turned} ${bar}${frame} ` +
    `Accept sets the shift to ${direction(shift.offX, "right", "left")} and ${direction(shift.offY, "down", "up")}.`;
}
