// Check formats and where things sit on the page. Pure: every position the page prints or
// shows comes from these functions, so the layout editor, the previews and the printout agree.
import { storedNumber, storedSize } from "../state/doc";
import type { Account, FieldPos, FormatGroup, FormatKey } from "../state/types";

export type MicrLineStyle = "business" | "personal";

export interface CheckFormat {
  name: string;
  tag: string;
  group: FormatGroup;
  W?: number;
  H?: number;
  x?: number;
  tops?: readonly number[];
  check?: number;
  voucher?: boolean;
  side?: boolean;
  micr?: MicrLineStyle;
  custom?: boolean;
}

// The values differ between formats that look alike (3.5/7 against 3.667/7.333, 2.833 against
// 2.81 in): each matches a stock that is sold, so none may be "tidied" into another.
export const FORMATS: Readonly<Record<FormatKey, Readonly<CheckFormat>>> = Object.freeze({
  top: {
    name: "Business voucher, check on top",
    tag: "7200 style, QuickBooks and Quicken default",
    group: "biz", W: 8.5, H: 3.5, x: 0, tops: [0, 3.5, 7], check: 0, voucher: true, micr: "business",
  },
  middle: {
    name: "Business voucher, check in middle",
    tag: "stub, check, stub",
    group: "biz", W: 8.5, H: 3.5, x: 0, tops: [0, 3.5, 7], check: 1, voucher: true, micr: "business",
  },
  bottom: {
    name: "Business voucher, check on bottom",
    tag: "two stubs, then the check",
    group: "biz", W: 8.5, H: 3.5, x: 0, tops: [0, 3.667, 7.333], check: 2, voucher: true, micr: "business",
  },
  three: {
    name: "Business standard, 3 per page",
    tag: "three full-size checks, no stubs",
    group: "biz", W: 8.5, H: 3.5, x: 0, tops: [0, 3.667, 7.333], micr: "business",
  },
  wallet: {
    name: "Personal wallet, 3 per page with side stubs",
    tag: "6 in checks, stub on the left",
    group: "wallet", W: 6, H: 2.833, x: 2.5, tops: [0, 2.833, 5.667], side: true, micr: "personal",
  },
  wallet0: {
    name: "Personal wallet, 3 per page, no stubs",
    tag: "6 in checks with tear-off edges",
    group: "wallet", W: 6, H: 2.81, x: 1.25, tops: [0, 3.667, 7.333], micr: "personal",
  },
  custom: {
    name: "Custom size",
    tag: "set your own check size and position",
    group: "custom", custom: true,
  },
});

export const FORMAT_ORDER: readonly FormatKey[] = ["top", "middle", "bottom", "three", "wallet", "wallet0", "custom"];

export type FieldKey =
  | "date" | "payee" | "amountNum" | "amountWords" | "address" | "memo" | "signature"
  | "company" | "bank" | "checkNo" | "fraction" | "micr" | "sigLine";

export const FIELD_LABELS: Readonly<Record<FieldKey, string>> = Object.freeze({
  date: "Date",
  payee: "Pay to",
  amountNum: "Amount ($)",
  amountWords: "Amount in words",
  address: "Mailing address",
  memo: "Memo",
  signature: "Signature image",
  company: "Business name (blank stock)",
  bank: "Bank name (blank stock)",
  checkNo: "Check number (blank stock)",
  fraction: "Fractional code (blank stock)",
  micr: "MICR line, routing start (blank stock)",
  sigLine: "Signature line (blank stock)",
});

export const FIELD_KEYS = Object.keys(FIELD_LABELS) as readonly FieldKey[];

/** Fields that pre-printed stock already carries, so only blank stock prints them. */
export const BLANK_ONLY: ReadonlySet<string> = new Set<FieldKey>(["company", "bank", "checkNo", "fraction", "micr", "sigLine"]);

export type Fields = Record<FieldKey, FieldPos> & Record<string, FieldPos>;

export interface StubBox {
  kind: "voucher" | "side";
  x: number;
  y: number;
  w: number;
}

export interface SheetGeometry {
  top: number;
  left: number;
  W: number;
  H: number;
  stubs: StubBox[];
  cuts: number[];
  vcut: number | null;
}

/** Hundredths, halves toward positive infinity (−2.5625 → −2.56), as the layout editor shows them. */
export function r2(n: number): number {
  return Math.round(n * 100) / 100;
}

/** Checks this high or less set the mailing address small: the memo sits right below it. */
export const SHORT_CHECK = 3;

/** Where the bank line's transit field begins, measured from the check's right edge. */
export const TRANSIT_FROM_RIGHT = 5.6875;

export function genericFields(W: number, H: number): Fields {
  const m = W >= 7.5 ? 0.45 : 0.25;
  const ty = H > 3 ? 0.3 : 0.18;
  // The clear band, the bottom 5/8 in, is the bank line's alone: the signature line's label
  // (5.5 pt under the line) and the memo line stay above it.
  const sigY = Math.min(H * 0.8, H - 0.78);
  const short = H <= SHORT_CHECK;
  // The signature image is drawn min(0.55, H × 0.157) high; its foot sits 0.02 in below the line.
  const raw: Record<FieldKey, [number, number]> = {
    date: [W - 1.95, H * 0.263],
    payee: [m + 0.75, H * 0.394],
    amountNum: [W - 1.45, H * 0.394],
    amountWords: [m, H * 0.503],
    // A short check has no room under the words line for a full-size address above the memo:
    // the address is set small right under the line and the memo sits just above the band.
    address: [m + 0.55, short ? H * 0.503 + 0.22 : H * 0.566],
    memo: [m + 0.35, short ? H - 0.84 : Math.min(H * 0.76, H - 0.85)],
    signature: [W - 3.05, sigY - Math.min(0.55, H * 0.157) + 0.02],
    company: [m, ty],
    bank: [W * 0.418, ty],
    checkNo: [W - 1.15, ty],
    fraction: [W - 1.15, ty + 0.22],
    // The transit field in positions 43 to 33 of the bank line: 5 11/16 in from the right edge.
    micr: [W - TRANSIT_FROM_RIGHT, H - 0.37],
    sigLine: [W - 3.3, sigY],
  };
  const out = {} as Fields;
  for (const key of FIELD_KEYS) out[key] = { x: r2(raw[key][0]), y: r2(raw[key][1]) };
  return out;
}

export function fmtOf(a: Pick<Account, "layout">): Readonly<CheckFormat> {
  const key = a.layout as string;
  return Object.prototype.hasOwnProperty.call(FORMATS, key) ? FORMATS[key as FormatKey] : FORMATS.top;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function dims(a: Account): { W: number; H: number } {
  const f = fmtOf(a);
  if (!f.custom) return { W: f.W!, H: f.H! };
  const c: Record<string, unknown> = isRecord(a.custom) ? a.custom : {};
  return { W: storedSize(c.W, 8.5), H: storedSize(c.H, 3.5) };
}

/** The stored positions of the account's format group, completed with defaults; changes through it are the account's. */
export function fieldsFor(a: Account): Fields {
  const g = fmtOf(a).group;
  if (!isRecord(a.fieldsBy)) a.fieldsBy = {};
  const d = dims(a);
  const stored: Record<string, unknown> = isRecord(a.fieldsBy[g]) ? a.fieldsBy[g]! : {};
  const merged: Record<string, FieldPos> = genericFields(d.W, d.H);
  for (const [key, pos] of Object.entries(stored)) {
    // A damaged entry (null, a number) has no position to keep; every build would throw on it.
    if (isRecord(pos)) merged[key] = pos as FieldPos;
  }
  a.fieldsBy[g] = merged;
  return merged as Fields;
}

export function topsFor(a: Account): number[] {
  const f = fmtOf(a);
  if (f.custom || !f.tops) return [];
  const stored = isRecord(a.tops) ? a.tops[a.layout] : undefined;
  if (Array.isArray(stored) && stored.length === f.tops.length) return stored.map((t, i) => storedNumber(t, f.tops![i]));
  return [...f.tops];
}

/**
 * Where the check sits on the page for an account. `slot` picks the position on a sheet of
 * several checks; it defaults to the account's next position, and a check run lays out others.
 */
export function geo(a: Account, slot: unknown = a.slot): SheetGeometry {
  const f = fmtOf(a);
  const d = dims(a);
  if (f.custom) {
    const c: Record<string, unknown> = isRecord(a.custom) ? a.custom : {};
    return { top: storedNumber(c.y), left: storedNumber(c.x), W: d.W, H: d.H, stubs: [], cuts: [], vcut: null };
  }
  const t = topsFor(a);
  const cuts = t.slice(1);
  if (f.voucher) {
    const i = f.check ?? 0;
    const stubs: StubBox[] = [];
    t.forEach((y, j) => {
      if (j !== i) stubs.push({ kind: "voucher", x: 0.45, y: y + 0.4, w: 7.6 });
    });
    return { top: t[i]!, left: 0, W: d.W, H: d.H, stubs, cuts, vcut: null };
  }
  // A slot can only name one of the positions; anything else would place the check nowhere.
  const index = Math.min(Math.max(0, Math.floor(storedNumber(slot))), t.length - 1);
  const top = t[index]!;
  const left = f.x ?? 0;
  const stubs: StubBox[] = f.side ? [{ kind: "side", x: 0.18, y: top + 0.22, w: (f.x ?? 2.5) - 0.4 }] : [];
  return { top, left, W: d.W, H: d.H, stubs, cuts, vcut: f.side ? left : null };
}

/** The one conversion from check inches (from the check's top-left corner) to page inches. */
export function checkToPage(g: Pick<SheetGeometry, "left" | "top">, x: number, y: number): { x: number; y: number } {
  return { x: g.left + x, y: g.top + y };
}

export function micrStyleOf(a: Account): MicrLineStyle {
  if (a.micrStyle === "business" || a.micrStyle === "personal") return a.micrStyle;
  const f = fmtOf(a);
  if (f.micr) return f.micr;
  return dims(a).W >= 7.5 ? "business" : "personal";
}
