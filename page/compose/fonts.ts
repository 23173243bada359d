// The fonts a user can pick for values, labels and extra text lines, and how a pick becomes the
// family list written into the sheet.
import type { FontEntry } from "../state/types";

export interface FontChoice {
  name: string;
  stack: string;
}

// The order is the order of every font selector; the quotation marks belong to the CSS lists.
export const FONT_CHOICES: readonly FontChoice[] = Object.freeze([
  { name: "Courier Prime", stack: '"Courier Prime","Courier New",Courier,monospace' },
  { name: "Courier New", stack: '"Courier New",Courier,monospace' },
  { name: "Roboto Mono", stack: '"Roboto Mono","Courier New",monospace' },
  { name: "Public Sans", stack: '"Public Sans",Arial,sans-serif' },
  { name: "Montserrat", stack: "Montserrat,Arial,sans-serif" },
  { name: "Arial", stack: "Arial,Helvetica,sans-serif" },
  { name: "Verdana", stack: "Verdana,Geneva,sans-serif" },
  { name: "Georgia", stack: "Georgia,serif" },
  { name: "Times New Roman", stack: '"Times New Roman",Times,serif' },
  { name: "Libre Baskerville", stack: '"Libre Baskerville",Georgia,serif' },
  { name: "Lora", stack: "Lora,Georgia,serif" },
  { name: "Playfair Display", stack: '"Playfair Display",Georgia,serif' },
]);

export const VALUE_STACK = FONT_CHOICES[0]!.stack;
export const LABEL_STACK = FONT_CHOICES[3]!.stack;

/** A CSS string holding `text`; a stored font id is user data and may hold quotes. */
export function cssString(text: string): string {
  return '"' + text.replace(/[\\"]/g, (c) => "\\" + c).replace(/[\n\r\f]/g, " ") + '"';
}

/** The family a user's font file is registered under. */
export function userFamily(id: string): string {
  return "SVF_" + id;
}

/** The family list for a font choice; `fonts` are the user's font files, which may have been removed. */
export function fontStack(name: unknown, fallback: string | undefined, fonts: readonly Pick<FontEntry, "id">[]): string {
  const choice = typeof name === "string" ? name : "";
  if (choice.startsWith("custom:")) {
    const id = choice.slice("custom:".length);
    if (fonts.some((f) => f && f.id === id)) return `${cssString(userFamily(id))},Arial,sans-serif`;
  }
  const row = FONT_CHOICES.find((f) => f.name === choice);
  if (row) return row.stack;
  return fallback ?? VALUE_STACK;
}
