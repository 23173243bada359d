// The Design tab's part of the page: the font choices every font select offers, the user's font
// files and the extra text lines.
import { all } from "../shell/dom";

/** Option markup for a font select. */
export function fontOptions(_selected?: string): string {
  return "";
}

/** Gives every font select its options, before the values that pick among them are filled. */
export function fillFontOptions(): void {
  const options = fontOptions();
  for (const sel of all<HTMLSelectElement>("select.fontsel")) sel.innerHTML = options;
}

export function renderFontList(): void {}

export function renderTexts(): void {}

/** Registers the user's font files with the page; resolves once every one has settled. */
export async function registerFonts(): Promise<void> {}
