// Design tab seams used by the shell. The design editor (logo, wording, extra text lines and
// the user's font files) fills these in; until then they leave the page as it is.

/** Option markup for a font select. */
export function fontOptions(_selected?: string): string {
  return "";
}

export function renderFontList(): void {}

export function renderTexts(): void {}

/** Registers the user's font files with the page; resolves once every one has settled. */
export async function registerFonts(): Promise<void> {}
