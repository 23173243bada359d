// Money, dates, amounts in words, routing numbers and stub lines: pure functions over text.

/** Whole cents; NaN stands for "no amount" and every caller tests with Number.isFinite. */
export type Cents = number;

export const ONES = [
  "", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten",
  "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen",
] as const;
export const TENS = ["", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"] as const;

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function esc(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]!);
}

/**
 * Reads a typed amount. The decimal text is rounded exactly, halves up: scaling a double by
 * 100 would turn "1.005" into 100.49999… and lose the half cent the user typed.
 */
export function toCents(text: unknown): Cents {
  const raw = text === null || text === undefined ? "" : String(text);
  const cleaned = raw.replace(/[$,\p{White_Space}]/gu, "");
  const match = /^([0-9]*)(?:\.([0-9]*))?$/.exec(cleaned);
  if (!match || cleaned === "" || cleaned === ".") return NaN;
  const whole = match[1] ?? "";
  const fraction = match[2] ?? "";
  const cents = Number(whole || "0") * 100 + Number((fraction + "00").slice(0, 2));
  return fraction.length > 2 && fraction.charCodeAt(2) >= 53 /* "5" */ ? cents + 1 : cents;
}

const MONEY = new Intl.NumberFormat("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function money(cents: Cents): string {
  return MONEY.format(cents / 100);
}

export function fmtDate(iso: string | null | undefined): string {
  if (!iso) return "";
  const [year, month, day] = String(iso).split("-");
  return `${month}/${day}/${year}`;
}

export function today(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/**
 * A moment on this computer's clock as the page shows it: its local day written as checks print
 * dates, then the time of day. Every date the user reads has the one form of the check's date.
 */
export function fmtMoment(at: Date): string {
  return `${fmtDate(today(at))} ${at.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" })}`;
}

export function abaValid(routing: unknown): boolean {
  const text = String(routing ?? "");
  if (!/^[0-9]{9}$/.test(text)) return false;
  const d = [...text].map(Number) as number[];
  const sum =
    3 * (d[0]! + d[3]! + d[6]!) + 7 * (d[1]! + d[4]! + d[7]!) + (d[2]! + d[5]! + d[8]!);
  return sum % 10 === 0;
}

export function under1000(value: number): string {
  let n = value;
  let out = "";
  if (n >= 100) {
    out += ONES[Math.floor(n / 100)] + " Hundred";
    n %= 100;
    if (n !== 0) out += " ";
  }
  if (n >= 20) {
    out += TENS[Math.floor(n / 10)];
    if (n % 10 !== 0) out += "-" + ONES[n % 10];
  } else if (n > 0) {
    out += ONES[n];
  }
  return out;
}

const SCALES: ReadonlyArray<[number, string]> = [
  [1e9, "Billion"],
  [1e6, "Million"],
  [1e3, "Thousand"],
];

function dollarWords(value: number): string[] {
  let dollars = value;
  const parts: string[] = [];
  for (const [scale, name] of SCALES) {
    if (dollars >= scale) {
      const count = Math.floor(dollars / scale);
      // Past a thousand billion the count itself needs scales; such amounts never print.
      parts.push(...(count >= 1000 ? dollarWords(count) : [under1000(count)]), name);
      dollars %= scale;
    }
  }
  if (dollars > 0) parts.push(under1000(dollars));
  return parts;
}

export function amountWords(cents: Cents): string {
  const dollars = Math.floor(cents / 100);
  const rest = cents % 100;
  const parts = dollarWords(dollars);
  const words = parts.length ? parts.join(" ") : "Zero";
  return `${words} and ${String(rest).padStart(2, "0")}/100`;
}

export interface StubItem {
  d: string;
  a: string;
}

export function parseItems(text: string | null | undefined): StubItem[] {
  const items: StubItem[] = [];
  for (const rawLine of String(text ?? "").split("\n")) {
    const line = rawLine.trim();
    if (!line) continue;
    const bar = line.lastIndexOf("|");
    const d = bar >= 0 ? line.slice(0, bar).trim() : line;
    const amountText = bar >= 0 ? line.slice(bar + 1).trim() : "";
    let a = "";
    if (amountText) {
      const cents = toCents(amountText);
      a = Number.isFinite(cents) ? "$" + money(cents) : amountText;
    }
    items.push({ d, a });
  }
  return items;
}
