// Files a spreadsheet may open: a cell that begins like a formula is run as one when the file is
// opened (=HYPERLINK(...), =cmd|'...'!A0). What the user typed is kept as text instead.

/** The characters a spreadsheet reads as the start of a formula, tab and carriage return included. */
const FORMULA_START = /^[=+\-@\t\r]/;

/** The cell as text no spreadsheet evaluates: a leading ' is the spreadsheet's own mark for "text". */
export function spreadsheetText(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

/**
 * For a file a program matches byte for byte, where a ' would change the name: the characters
 * that start a formula go from the front, with the blanks between them.
 */
export function withoutFormulaStart(text: string): string {
  return text.replace(/^[=+\-@\s]+/, "");
}
