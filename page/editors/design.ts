// The Design tab: the logo and its upload, Reset wording, the extra text lines, the font choice
// lists and the user's font files. Its other controls are bound controls: the binding table
// writes them.
import { esc } from "../state/arith";
import { uid } from "../state/doc";
import { A, commit, S } from "../state/store";
import type { TextLine } from "../state/types";
import { cssString, userFamily } from "../compose/fonts";
import { addFace } from "../compose/micr";
import { all, byId, refill, showImage } from "../shell/dom";
import { ask } from "../shell/ask";
import { bindUpload, readAsDataUrl, UPLOAD_LIMIT } from "../shell/files";
import {
  LOGO_MAX_HEIGHT, LOGO_MAX_WIDTH, fontFileName, fontOptions, newTextLine, removeFontEntry, resetWording, shrunkSize, takeLogo,
} from "./design-rules";

const fontEntries = () => (Array.isArray(S.fonts) ? S.fonts : []);

/** Gives every font select its options, before the values that pick among them are filled. */
export function fillFontOptions(): void {
  const options = fontOptions(fontEntries());
  for (const sel of all<HTMLSelectElement>("select.fontsel")) sel.innerHTML = options;
}

/** The user's font files, each name shown in its own face. */
export function renderFontList(): void {
  const list = byId("fontList");
  list.innerHTML = fontEntries()
    .map((f) => `<div class="fontrow"><span>${esc(f.name)}</span><button type="button" class="link danger" data-fdel="${esc(f.id)}">Remove</button></div>`)
    .join("");
  // Styles go through the CSSOM: the page's policy refuses style attributes in markup.
  all<HTMLElement>(".fontrow > span", list).forEach((name, i) => {
    name.style.fontFamily = `${cssString(userFamily(String(fontEntries()[i]!.id)))},sans-serif`;
  });
}

export function showLogo(): void {
  showImage("logoThumb", A().logo);
}

function selectOptions(choices: ReadonlyArray<readonly [string, string]>, value: unknown): string {
  return choices
    .map(([v, text]) => `<option value="${esc(v)}"${v === value ? " selected" : ""}>${esc(text)}</option>`)
    .join("");
}

const ANCHORS = [["check", "Check corner"], ["page", "Page corner"]] as const;
const ALIGNS = [["left", "Starts at position"], ["center", "Centered on position"], ["right", "Ends at position"]] as const;

function textLineBox(t: TextLine): string {
  const value = (v: unknown) => esc(v === undefined || v === null ? "" : v);
  const checked = (v: unknown) => (v ? " checked" : "");
  return `<div class="tl" data-tid="${esc(t.id)}">
  <textarea data-t="text" rows="2" aria-label="Text">${value(t.text)}</textarea>
  <div class="row">
    <label>Font<select data-t="font">${fontOptions(fontEntries(), t.font)}</select></label>
  </div>
  <div class="row two">
    <label>Size (pt)<input type="number" data-t="size" step="0.5" min="4" max="72" value="${value(t.size)}"></label>
    <label>Color<input type="color" data-t="color" value="${esc(t.color || "#000000")}"></label>
  </div>
  <div class="row three">
    <label>Measured from<select data-t="anchor">${selectOptions(ANCHORS, t.anchor)}</select></label>
    <label>Across (in)<input type="number" data-t="x" step="0.01" value="${value(t.x)}"></label>
    <label>Down (in)<input type="number" data-t="y" step="0.01" value="${value(t.y)}"></label>
  </div>
  <div class="tl-foot">
    <label class="check-line"><input type="checkbox" data-t="bold"${checked(t.bold)}> Bold</label>
    <label class="check-line"><input type="checkbox" data-t="italic"${checked(t.italic)}> Italic</label>
    <select data-t="align" aria-label="Alignment">${selectOptions(ALIGNS, t.align)}</select>
    <button type="button" class="link danger" data-tdel>Remove</button>
  </div>
</div>`;
}

/** Rebuilds the extra text list from the active account; the boxes hold no state of their own. */
export function renderTexts(): void {
  const texts = A().texts;
  const lines = Array.isArray(texts) ? texts.filter((t) => t && typeof t === "object") : [];
  refill(byId("textList"), lines.length
    ? lines.map(textLineBox).join("")
    : '<p class="empty-s">No extra text yet. Add a line to put your own wording on the check.</p>');
}

function decode(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("The image could not be decoded."));
    img.src = dataUrl;
  });
}

/**
 * A data URL of the image, reduced to fit maxW × maxH pixels and re-encoded as PNG; an SVG is
 * kept as it is, since it scales without loss.
 */
export async function shrinkImage(file: Blob, maxW: number, maxH: number): Promise<string> {
  const dataUrl = await readAsDataUrl(file);
  const img = await decode(dataUrl);
  // Decoded all the same: a broken drawing would otherwise be stored and print as nothing.
  if (file.type === "image/svg+xml") return dataUrl;
  if (!img.naturalWidth || !img.naturalHeight) throw new Error("The image has no size.");
  const size = shrunkSize(img.naturalWidth, img.naturalHeight, maxW, maxH);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("The image could not be drawn.");
  context.drawImage(img, 0, 0, size.width, size.height);
  return canvas.toDataURL("image/png");
}

async function uploadLogo(file: File): Promise<void> {
  let data: string;
  try {
    data = await shrinkImage(file, LOGO_MAX_WIDTH, LOGO_MAX_HEIGHT);
  } catch {
    window.alert("That image couldn't be opened. Try a PNG or JPG.");
    return;
  }
  // The account that is active when the decoding finishes takes it.
  commit(() => takeLogo(A(), data), ["images", "look", "fields"]);
}

function removeLogo(): void {
  commit(() => {
    A().logo = null;
  }, ["images"]);
}

function addTextLine(): void {
  commit(() => {
    const a = A();
    if (!Array.isArray(a.texts)) a.texts = [];
    a.texts.push(newTextLine(a, uid()));
  }, ["texts"]);
  const boxes = all<HTMLTextAreaElement>('#textList [data-t="text"]');
  const last = boxes[boxes.length - 1];
  last?.focus();
  last?.select();
}

function removeTextLine(e: Event): void {
  const button = (e.target as Element).closest("[data-tdel]");
  const id = button?.closest<HTMLElement>("[data-tid]")?.dataset.tid;
  if (id === undefined) return;
  commit(() => {
    const a = A();
    a.texts = a.texts.filter((t) => String(t?.id) !== id);
  }, ["texts"]);
}

async function addFontFile(file: File): Promise<void> {
  if (file.size > UPLOAD_LIMIT) {
    window.alert("That font file is over 1.5 MB, which is too big to save in the browser. Try a .woff2 version.");
    return;
  }
  const id = uid();
  let data: string;
  try {
    data = await readAsDataUrl(file);
    if (!(await addFace(userFamily(id), data))) throw new Error("Fonts cannot be loaded here.");
  } catch {
    window.alert("That file couldn't be read as a font. Try a .ttf, .otf or .woff2 file.");
    return;
  }
  commit((doc) => {
    if (!Array.isArray(doc.fonts)) doc.fonts = [];
    doc.fonts.push({ id, name: fontFileName(file.name), data });
  }, ["fonts"]);
}

async function removeFontFile(e: Event): Promise<void> {
  const id = (e.target as Element).closest<HTMLElement>("[data-fdel]")?.dataset.fdel;
  const entry = id === undefined ? undefined : fontEntries().find((f) => String(f.id) === id);
  if (!entry) return;
  const removing = await ask({
    title: `Remove ${String(entry.name)}?`,
    body: ["Anything using it will switch to a standard font."],
    confirm: "Remove Font",
    destructive: true,
  });
  if (!removing) return;
  commit((doc) => removeFontEntry(doc.fonts, String(entry.id)), ["fonts"]);
}

/** Registers the user's font files with the page; resolves once every one has settled. */
export async function registerFonts(): Promise<void> {
  if (typeof FontFace === "undefined" || !document.fonts) return;
  // A file that fails is skipped: text set in it prints in the next font of its stack.
  await Promise.allSettled(fontEntries().map((f) => addFace(userFamily(String(f.id)), String(f.data ?? ""))));
}

export function bindDesign(): void {
  bindUpload("btnLogo", byId<HTMLInputElement>("logoFile"), (file) => void uploadLogo(file));
  byId("btnLogoClear").addEventListener("click", removeLogo);
  byId("btnLblReset").addEventListener("click", () => {
    commit(() => resetWording(A()), ["look"]);
  });
  byId("btnAddText").addEventListener("click", addTextLine);
  byId("textList").addEventListener("click", removeTextLine);
  bindUpload("btnFont", byId<HTMLInputElement>("fontFile"), (file) => void addFontFile(file));
  byId("fontList").addEventListener("click", removeFontFile);
}
