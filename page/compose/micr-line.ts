// The characters of the bank line. Pure, so the exact strings a bank's reader sees can be checked
// without a browser.
import type { Account, MicrMap } from "../state/types";
import { micrStyleOf, type MicrLineStyle } from "./geometry";

export interface MicrLine {
  style: MicrLineStyle;
  /** Business style only: the check-number block printed left of the routing block. */
  checkBlock: string | null;
  /** Starts at the routing start of the field position. */
  mainBlock: string;
}

function padded(no: string, width: number): string {
  // padStart never shortens, so a longer number is printed whole.
  return String(no ?? "").padStart(width, "0");
}

export function micrLine(a: Account, no: string, map: Partial<MicrMap> | null | undefined): MicrLine {
  // The MICR font draws these letters as the transit and on-us symbols.
  const t = map?.t || "A";
  const o = map?.o || "C";
  const routing = a.routing || "000000000";
  const acct = a.acct || "0000000000";
  const style = micrStyleOf(a);
  if (style === "business") {
    return { style, checkBlock: `${o}${padded(no, 6)}${o}`, mainBlock: `${t}${routing}${t} ${acct}${o}` };
  }
  return { style, checkBlock: null, mainBlock: `${t}${routing}${t} ${acct}${o} ${padded(no, 4)}` };
}
