// Values as the page reads them. A backup or a state file may have been edited by hand, cut
// short or made on purpose to do harm; every value the page reads is brought to the type it
// reads (text, a finite number, a true/false, an image or font held in the document itself) or
// to its default, so no render meets an object where it expects text. Pure: normalize calls it.

/**
 * The deepest nesting the page accepts. The document itself needs six levels (document,
 * account list, account, field groups, group, field position); the rest is room for keys a
 * later version adds. Anything deeper is refused before any recursive code (JSON.stringify on
 * save, structured clone) could run out of stack on it.
 */
export const MAX_NESTING = 24;

/** Whether a parsed value nests lists and objects deeper than `limit`; never recurses. */
export function nestsDeeperThan(value: unknown, limit = MAX_NESTING): boolean {
  const stack: Array<[unknown, number]> = [[value, 1]];
  while (stack.length > 0) {
    const [item, depth] = stack.pop()!;
    if (typeof item !== "object" || item === null) continue;
    if (depth > limit) return true;
    for (const child of Object.values(item)) {
      if (typeof child === "object" && child !== null) stack.push([child, depth + 1]);
    }
  }
  return false;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** `id`: text, or a number as hand-edited files hold them; identifiers are compared as text. */
export type Kind = "id" | "text" | "number" | "flag" | "image" | "font";

// Only data held in the document itself: a link (http:, //host, blob:, javascript:, a path)
// would reach outside the page or break when the file moves to another computer.
const IMAGE_URL = /^data:image\/[a-z0-9.+-]+(;[^,]*)?,/i;
// A font file read in the browser may be typed by its media type or as a plain download.
const FONT_URL = /^data:(font|application)\/[a-z0-9.+-]+(;[^,]*)?,/i;

/** The value as the page reads a `kind`, or undefined when it cannot be one. */
export function asKind(kind: Kind, value: unknown): unknown {
  switch (kind) {
    case "id":
      return typeof value === "string" || (typeof value === "number" && Number.isFinite(value)) ? value : undefined;
    case "text":
      if (typeof value === "string") return value;
      return typeof value === "number" && Number.isFinite(value) ? String(value) : undefined;
    case "number": {
      const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
      return Number.isFinite(n) ? n : undefined;
    }
    case "flag":
      return typeof value === "boolean" ? value : undefined;
    case "image":
      return value === null || (typeof value === "string" && IMAGE_URL.test(value)) ? value : undefined;
    case "font":
      return typeof value === "string" && FONT_URL.test(value) ? value : undefined;
  }
}

/**
 * Cleans the named members of a record in place: a member of the wrong kind takes its entry in
 * `fallback`, or is removed when there is none. Members it does not name are left alone.
 */
export function cleanMembers(record: Record<string, unknown>, kinds: Readonly<Record<string, Kind>>, fallback: Readonly<Record<string, unknown>> = {}): void {
  for (const [key, kind] of Object.entries(kinds)) {
    if (!(key in record)) continue;
    const value = asKind(kind, record[key]);
    if (value !== undefined) record[key] = value;
    else if (key in fallback) record[key] = fallback[key];
    else delete record[key];
  }
}

/** Every member as `kind`; the ones that cannot be take their default or go. */
export function cleanAll(record: Record<string, unknown>, kind: Kind, fallback: Readonly<Record<string, unknown>> = {}): void {
  cleanMembers(record, Object.fromEntries(Object.keys(record).map((key) => [key, kind])), fallback);
}

export const ACCOUNT_KINDS: Readonly<Record<string, Kind>> = {
  id: "id", name: "text", addr1: "text", addr2: "text", addr3: "text", bankName: "text", bankAddr: "text",
  fraction: "text", routing: "text", acct: "text", nextNo: "number", stock: "text", layout: "text", slot: "number",
  offX: "number", offY: "number", micrStyle: "text", fontPt: "number", micrPt: "number", signature: "image",
  printSig: "flag", valueFont: "text", valueBold: "flag", labelFont: "text", logo: "image", printLogo: "flag",
  stockPhoto: "image", stockPhotoX: "number", stockPhotoY: "number",
};

export const TEXT_LINE_KINDS: Readonly<Record<string, Kind>> = {
  id: "id", text: "text", font: "text", size: "number", color: "text", bold: "flag", italic: "flag",
  align: "text", anchor: "text", x: "number", y: "number",
};

export const TEXT_LINE_FALLBACK: Readonly<Record<string, unknown>> = {
  text: "", font: "", size: 10, color: "#000000", bold: false, italic: false, align: "left", anchor: "check", x: 0, y: 0,
};

export const CHECK_KINDS: Readonly<Record<string, Kind>> = {
  id: "id", acctId: "id", no: "text", date: "text", payee: "text", amountCents: "number", memo: "text",
  address: "text", itemsText: "text", status: "text", printedAt: "text",
};

export const CHECK_FALLBACK: Readonly<Record<string, unknown>> = {
  acctId: "", no: "", date: "", payee: "", amountCents: 0, memo: "", address: "", itemsText: "", status: "printed", printedAt: "",
};

export const PAYEE_KINDS: Readonly<Record<string, Kind>> = { name: "text", address: "text" };

/**
 * Field positions by format group: a position without a usable `x` and `y` is dropped, so the
 * format's default takes its place.
 */
export function cleanFieldsBy(value: unknown): Record<string, Record<string, Record<string, unknown>>> {
  const groups: Record<string, Record<string, Record<string, unknown>>> = {};
  if (!isRecord(value)) return groups;
  for (const [group, fields] of Object.entries(value)) {
    if (!isRecord(fields)) continue;
    const kept: Record<string, Record<string, unknown>> = {};
    for (const [key, pos] of Object.entries(fields)) {
      if (!isRecord(pos)) continue;
      cleanMembers(pos, { x: "number", y: "number", w: "number" });
      if ("x" in pos && "y" in pos) kept[key] = pos;
    }
    groups[group] = kept;
  }
  return groups;
}

/** Section tops by format: only lists of numbers are kept. */
export function cleanTops(value: unknown): Record<string, number[]> {
  const tops: Record<string, number[]> = {};
  if (!isRecord(value)) return tops;
  for (const [format, list] of Object.entries(value)) {
    if (!Array.isArray(list)) continue;
    const numbers = list.map((t) => asKind("number", t));
    if (numbers.every((n) => n !== undefined)) tops[format] = numbers as number[];
  }
  return tops;
}

