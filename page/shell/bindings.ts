// The bound controls' contract, one row per binding attribute: which controls a row serves, how
// it coerces what was typed, where it writes in the state document, which slices of it the write
// touched (the render registry knows what shows them), and what the control shows when the forms
// are filled. DOM-free: dispatch.ts reads the control
// and applies the row. Values are coerced, never refused; validation happens when a check is
// printed. To add a control to a tab, give it one of these attributes: nothing else is needed.
import { DEFAULT_LABELS, newAccount, sameId, storedNumber } from "../state/doc";
import type { Account, AccountKey, MicrMap, StateDoc, TextLine, TextLineProp } from "../state/types";
import { FIELD_KEYS, fieldsFor, geo, r2, topsFor, type FieldKey } from "../compose/geometry";
import type { Slice } from "../state/store";

/** What the dispatcher read from the control that fired. */
export interface ControlInput {
  id: string;
  /** The control's data attributes (`dataset`). */
  data: Readonly<Record<string, string | undefined>>;
  type: "checkbox" | "number" | "text";
  value: string;
  checked: boolean;
  /** The `data-tid` of the extra text line's box around the control, if any. */
  lineId?: string;
}

export interface Applied {
  touched: Slice[];
}

export interface Binding {
  name: string;
  /** The controls `fillForms` writes for this row; rows whose controls are built elsewhere have none. */
  selector?: string;
  matches(c: ControlInput): boolean;
  /** The value to store, from what the control holds. */
  coerce(c: ControlInput): unknown;
  /** Writes the value; null when there is nothing to write to (an unknown key, a removed line). */
  write(doc: StateDoc, a: Account, c: ControlInput, v: unknown): Applied | null;
  /** The stored value a control of this row shows for the active account. */
  shown?(doc: StateDoc, a: Account, data: Readonly<Record<string, string | undefined>>, id: string): unknown;
}

/** An empty or unreadable number is 0: a number input reports an unfinished entry as empty. */
export function numberOf(text: string): number {
  if (text.trim() === "") return 0;
  const n = Number(text);
  return Number.isNaN(n) ? 0 : n;
}

/** The next check number is a whole number of at least 1. */
export function nextNoOf(value: number): number {
  const whole = Math.floor(value);
  return Number.isNaN(whole) || whole < 1 ? 1 : whole;
}

/** Moves an extra text line between check and page anchoring without moving it on paper. */
export function reanchor(line: TextLine, to: "check" | "page", corner: { left: number; top: number }): void {
  const sign = to === "page" ? 1 : -1;
  // A position the sheet reads as 0 must convert from 0, or the line would jump on paper.
  line.x = r2(storedNumber(line.x) + sign * corner.left);
  line.y = r2(storedNumber(line.y) + sign * corner.top);
  line.anchor = to;
}

let accountKeys: ReadonlySet<string> | null = null;

/** The keys an account record has; a `data-a` naming anything else is a fault in the markup. */
export function isAccountKey(key: string): key is AccountKey {
  accountKeys ??= new Set(Object.keys(newAccount("")));
  return accountKeys.has(key);
}

const TEXT_LINE_PROPS: ReadonlySet<string> = new Set<TextLineProp>([
  "text", "font", "size", "color", "bold", "italic", "align", "anchor", "x", "y",
]);

const wrote = (...touched: Slice[]): Applied => ({ touched });
const asNumber = (c: ControlInput): number => numberOf(c.value);
const typed = (c: ControlInput): unknown => (c.type === "checkbox" ? c.checked : c.value);

function accountValue(c: ControlInput): unknown {
  const key = c.data.a ?? "";
  let v: unknown = c.type === "checkbox" ? c.checked : c.type === "number" || key === "slot" ? numberOf(c.value) : c.value;
  if (key === "routing" || key === "acct") v = String(v).replace(/[^0-9]/g, "");
  if (key === "nextNo") v = nextNoOf(Number(v));
  return v;
}

function writeAccount(a: Account, key: AccountKey, v: unknown): Applied {
  (a as unknown as Record<AccountKey, unknown>)[key] = v;
  switch (key) {
    case "name":
    case "acct":
      return wrote("identity");
    case "nextNo":
      return wrote("nextNo");
    case "routing":
      return wrote("routing");
    case "layout": {
      // A check position the new format does not have would place the check nowhere.
      if (!(a.slot < topsFor(a).length)) a.slot = 0;
      return wrote("format");
    }
    case "stock":
      return wrote("format");
    default:
      return wrote("look");
  }
}

function writeTextLine(a: Account, c: ControlInput, v: unknown): Applied | null {
  const line = c.lineId === undefined ? undefined : a.texts.find((x) => sameId(x.id, c.lineId));
  const prop = c.data.t ?? "";
  if (!line || !TEXT_LINE_PROPS.has(prop)) return null;
  if (prop === "anchor") {
    if (v === line.anchor || (v !== "check" && v !== "page")) return wrote();
    reanchor(line, v, geo(a));
    return wrote("texts");
  }
  (line as unknown as Record<string, unknown>)[prop] = v;
  return wrote("texts");
}

/** A row for one number member of an account's sub-record, named by the control's `data-{attr}`. */
function numberMember(name: string, attr: string, keys: readonly string[], target: (a: Account) => object): Binding {
  const member = (data: Readonly<Record<string, string | undefined>>) => data[attr] ?? "";
  return {
    name,
    selector: `[data-${attr}]`,
    matches: (c) => c.data[attr] !== undefined,
    coerce: asNumber,
    write: (_doc, a, c, v) => {
      if (!keys.includes(member(c.data))) return null;
      (target(a) as Record<string, number>)[member(c.data)] = v as number;
      return wrote("look");
    },
    shown: (_doc, a, data) => (target(a) as Record<string, unknown> | undefined)?.[member(data)],
  };
}

/** The rows in the order they are tried: the first that matches serves the control. */
export const BINDINGS: readonly Binding[] = [
  {
    name: "account field",
    selector: "[data-a]",
    matches: (c) => c.data.a !== undefined,
    coerce: accountValue,
    write: (_doc, a, c, v) => (isAccountKey(c.data.a!) ? writeAccount(a, c.data.a, v) : null),
    shown: (_doc, a, data) => (isAccountKey(data.a ?? "") ? a[data.a as AccountKey] : undefined),
  },
  {
    name: "section or check top",
    selector: "[data-sec]",
    matches: (c) => c.data.sec !== undefined,
    coerce: asNumber,
    write: (_doc, a, c, v) => {
      const list = topsFor(a);
      list[Number(c.data.sec)] = v as number;
      a.tops = { ...a.tops, [a.layout]: list };
      return wrote("look");
    },
    shown: (_doc, a, data) => topsFor(a)[Number(data.sec)],
  },
  numberMember("custom size and place", "cust", ["W", "H", "x", "y"], (a) => a.custom),
  {
    name: "field position",
    matches: (c) => c.data.fx !== undefined,
    coerce: asNumber,
    write: (_doc, a, c, v) => {
      const key = c.data.fx!;
      if (!(FIELD_KEYS as readonly string[]).includes(key)) return null;
      const pos = fieldsFor(a)[key as FieldKey];
      pos[c.data.axis === "y" ? "y" : "x"] = v as number;
      return wrote("fields");
    },
  },
  {
    name: "MICR letters",
    selector: "#micrT, #micrO",
    matches: (c) => c.id === "micrT" || c.id === "micrO",
    coerce: (c) => c.value || (c.id === "micrT" ? "A" : "C"),
    write: (doc, _a, c, v) => {
      const member: keyof MicrMap = c.id === "micrT" ? "t" : "o";
      doc.micrMap = { t: "A", o: "C", ...doc.micrMap, [member]: v as string };
      return wrote("look");
    },
    shown: (doc, _a, _data, id) => (id === "micrT" ? doc.micrMap?.t ?? "A" : doc.micrMap?.o ?? "C"),
  },
  {
    name: "check wording",
    selector: "[data-lbl]",
    matches: (c) => c.data.lbl !== undefined,
    coerce: (c) => c.value,
    write: (_doc, a, c, v) => {
      const key = c.data.lbl!;
      if (!Object.hasOwn(DEFAULT_LABELS, key)) return null;
      a.labels[key] = v as string;
      return wrote("look");
    },
    shown: (_doc, a, data) => a.labels?.[data.lbl ?? ""],
  },
  numberMember("logo place", "logo", ["x", "y", "h"], (a) => a.logoPos),
  {
    name: "extra text line",
    matches: (c) => c.data.t !== undefined,
    coerce: (c) => (["size", "x", "y"].includes(c.data.t ?? "") ? numberOf(c.value) : typed(c)),
    write: (_doc, a, c, v) => writeTextLine(a, c, v),
  },
];

export function bindingFor(c: ControlInput): Binding | undefined {
  return BINDINGS.find((row) => row.matches(c));
}

/** Applies one edit to the document; null when the control is no bound control or wrote nothing. */
export function applyBinding(doc: StateDoc, a: Account, c: ControlInput): Applied | null {
  const row = bindingFor(c);
  return row ? row.write(doc, a, c, row.coerce(c)) : null;
}
