// The shape of the state document: the one object that holds all of the user's data.

export type FormatKey = "top" | "middle" | "bottom" | "three" | "wallet" | "wallet0" | "custom";
export type FormatGroup = "biz" | "wallet" | "custom";
export type Stock = "blank" | "preprinted";
export type MicrStyle = "auto" | "business" | "personal";

export interface FieldPos {
  x: number;
  y: number;
  w?: number;
  [key: string]: unknown;
}

export interface Labels {
  date: string;
  payTo: string;
  dollars: string;
  memo: string;
  sig: string;
  bankFallback: string;
  [key: string]: string;
}

export interface TextLine {
  id: string;
  text: string;
  font: string;
  size: number;
  color: string;
  bold: boolean;
  italic: boolean;
  align: "left" | "center" | "right";
  anchor: "check" | "page";
  x: number;
  y: number;
}

export type TextLineProp = keyof TextLine;

export interface Account {
  id: string;
  name: string;
  addr1: string;
  addr2: string;
  addr3: string;
  bankName: string;
  bankAddr: string;
  fraction: string;
  routing: string;
  acct: string;
  nextNo: number;
  stock: Stock;
  layout: FormatKey;
  slot: number;
  offX: number;
  offY: number;
  tops: Partial<Record<FormatKey, number[]>>;
  custom: { W: number; H: number; x: number; y: number };
  micrStyle: MicrStyle;
  fontPt: number;
  micrPt: number;
  fieldsBy: Partial<Record<FormatGroup, Record<string, FieldPos>>>;
  signature: string | null;
  /** A photo of the stock, the paper at true size (100 dpi JPEG data URL), drawn under the previews. */
  stockPhoto: string | null;
  /**
   * Where the photo's paper corner sits in page inches: minus the printer's own offset, so that the
   * previews draw each value where it lands on the stock, whatever the shift.
   */
  stockPhotoX: number;
  stockPhotoY: number;
  printSig: boolean;
  valueFont: string;
  valueBold: boolean;
  labelFont: string;
  logo: string | null;
  printLogo: boolean;
  logoPos: { x: number; y: number; h: number };
  texts: TextLine[];
  labels: Labels;
  ppTemplates: PpTemplate[];
  ppTemplateId: string;
}

/** The account record's own keys: a binding that names anything else writes nothing. */
export type AccountKey = keyof Account;

/** The check being written: a record's content fields; `amountCents` is NaN when the text is no amount. */
export interface CheckDraft {
  no: string;
  date: string;
  payee: string;
  amountCents: number;
  memo: string;
  address: string;
  itemsText: string;
}

/** A recorded check; it can stand wherever a draft is expected. */
export interface CheckRecord extends CheckDraft {
  id: string;
  acctId: string;
  status: "printed" | "void";
  printedAt: string;
  /** When the register printed this check again, oldest first (ISO times). */
  reprints?: string[];
  /** When the check last went to the bank in a Positive Pay file, and as what. */
  ppSent?: string;
  ppSentAs?: "printed" | "void";
  [key: string]: unknown;
}

/** A check written into an account's run, waiting to be printed with the others in one job. */
export interface RunCheck extends CheckDraft {
  id: string;
  acctId: string;
  /** Whether "Save this payee and address" was ticked when the check was added. */
  savePayee: boolean;
  [key: string]: unknown;
}

export interface Payee {
  name: string;
  address: string;
}

export interface FontEntry {
  id: string;
  name: string;
  data: string;
}

export interface MicrFont {
  name: string;
  builtin?: boolean;
  data?: string;
}

export interface MicrMap {
  t: string;
  o: string;
}

export interface TermsRecord {
  v: number;
  at: string;
}

export interface Prefs {
  showTutorial: boolean;
  terms: TermsRecord | null;
  [key: string]: unknown;
}

export interface StateDoc {
  accounts: Account[];
  activeId: string;
  checks: CheckRecord[];
  payees: Payee[];
  micrFont: MicrFont | null;
  fonts: FontEntry[];
  /** The checks of every account's run, in the order they were added. */
  run?: RunCheck[];
  micrMap?: MicrMap;
  prefs?: Prefs;
  [key: string]: unknown;
}

/** What a column of a Positive Pay file holds. */
export type PpField = "acct" | "routing" | "no" | "date" | "amount" | "payee" | "code" | "constant";

export interface PpColumn {
  field: PpField;
  /** Fixed-width files: the column's width. Delimited files: zero-padding width, or the payee's
   * longest length; 0 leaves the value as long as it is. */
  width: number;
  /** The column's name in a header row. */
  title: string;
  /** The text of a record type constant. */
  value: string;
}

/** What a field of a fixed-width header or trailer record holds. */
export type PpRecordField = "constant" | "acct" | "created" | "count" | "total" | "issues" | "voids" | "filler";

/** One field of a header or trailer record: exactly `width` characters. */
export interface PpRecordPart {
  field: PpRecordField;
  width: number;
  /** The text of a record type constant. */
  value: string;
  /** The file creation date and time, as this pattern spells it: "YYYYMMDD", "YYMMDDHHmm"… */
  format: string;
  align: "left" | "right";
  /** The character the field is filled with: a space or a zero. */
  pad: " " | "0";
}

/** One bank's Positive Pay file format. */
export interface PpTemplate {
  id: string;
  name: string;
  kind: "delimited" | "fixed";
  delimiter: string;
  header: boolean;
  quoteAll: boolean;
  columns: PpColumn[];
  dateFormat: "MMDDYYYY" | "MM/DD/YYYY" | "YYYYMMDD" | "YYYY-MM-DD";
  amountFormat: "dollars" | "cents";
  padNo: boolean;
  padAcct: boolean;
  issueCode: string;
  voidCode: string;
  /** A voided check that was never sent goes as its void record alone, without its issue. */
  voidAlone: boolean;
  lineEnd: "CRLF" | "LF";
  /** Fixed-width files: the record before the checks and the one after them; empty for none. */
  headerRecord: PpRecordPart[];
  trailerRecord: PpRecordPart[];
}
