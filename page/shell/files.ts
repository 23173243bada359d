// File uploads: a hidden file input opened by a visible button, read whole as a data URL.

/** Signature images and font files larger than this are refused. */
export const UPLOAD_LIMIT = 1_500_000;

/** The first chosen file; the input is cleared at once, so choosing the same file again is a new choice. */
export function takeFile(input: HTMLInputElement): File | null {
  const file = input.files?.[0] ?? null;
  input.value = "";
  return file;
}

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read."));
    reader.readAsDataURL(file);
  });
}

/** Opens the chooser of a hidden file input from its button, and hands each choice to `take`. */
export function bindUpload(buttonId: string, input: HTMLInputElement, take: (file: File) => void): void {
  document.getElementById(buttonId)?.addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const file = takeFile(input);
    if (file) take(file);
  });
}
