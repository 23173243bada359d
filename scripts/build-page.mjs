// Builds dist/ from page/: one HTML file with one <style> (nonce placeholder) and one
// inline <script> (the whole page, bundled by esbuild), the 23 web fonts and the font licence.
import { build } from "esbuild";
import { readFileSync, writeFileSync, mkdirSync, copyFileSync, existsSync, rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const args = process.argv.slice(2);
const arg = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const out = resolve(arg("--out", join(root, "dist")));
const micrPath = arg("--micr", "");
// The build passes the project's version; run by hand, the script reads it from the same line.
const version =
  arg("--version", "") ||
  /project\(pennaloft VERSION ([0-9.]+)/.exec(readFileSync(join(root, "CMakeLists.txt"), "utf8"))?.[1];
if (!version) throw new Error("no --version given and none found in CMakeLists.txt");

export const STYLE_NONCE_PLACEHOLDER = "__PENNALOFT_STYLE_NONCE__";

// Family, npm package and the files each face comes from; the page declares exactly these.
export const WEB_FONTS = [
  ["Courier Prime", "courier-prime", [[400, "normal"], [700, "normal"]]],
  ["Libre Baskerville", "libre-baskerville", [[400, "italic"], [400, "normal"], [700, "normal"]]],
  ["Lora", "lora", [[400, "italic"], [400, "normal"], [700, "italic"], [700, "normal"]]],
  ["Montserrat", "montserrat", [[400, "italic"], [400, "normal"], [700, "italic"], [700, "normal"]]],
  ["Playfair Display", "playfair-display", [[400, "italic"], [400, "normal"], [700, "italic"], [700, "normal"]]],
  ["Public Sans", "public-sans", [[400, "normal"], [500, "normal"], [600, "normal"], [700, "normal"]]],
  ["Roboto Mono", "roboto-mono", [[400, "normal"], [700, "normal"]]],
];

function fontFaces() {
  const rules = [];
  const files = [];
  for (const [family, pkg, faces] of WEB_FONTS) {
    for (const [weight, style] of faces) {
      const file = `${pkg}-latin-${weight}-${style}.woff2`;
      files.push([join(root, "node_modules", "@fontsource", pkg, "files", file), file]);
      rules.push(
        `@font-face{font-family:"${family}";font-style:${style};font-weight:${weight};` +
          `font-display:swap;src:url(fonts/${file}) format("woff2")}`,
      );
    }
  }
  return { css: rules.join("\n"), files };
}

// The licence text comes from the font packages themselves, after their own copyright lines.
function oflNotice() {
  const text = readFileSync(join(root, "node_modules/@fontsource/lora/LICENSE"), "utf8").replace(/\r\n/g, "\n");
  const start = text.search(/-+\nSIL OPEN FONT LICENSE Version 1\.1/);
  if (start < 0) throw new Error("the font package's licence text was not found");
  const families = WEB_FONTS.map(([family]) => family).join(", ");
  return (
    `The font files in the fonts/ folder (${families}) are licensed under the ` +
    "SIL Open Font License, Version 1.1. The licence's text follows.\n\n" +
    text.slice(start)
  );
}

function micrDataUrl() {
  if (!micrPath || !existsSync(micrPath)) return "";
  const bytes = readFileSync(micrPath);
  return bytes.length ? "data:font/ttf;base64," + bytes.toString("base64") : "";
}

// read-excel-file takes fflate's unzip() from page/records/import-unzip.ts, which inflates in
// this thread: fflate would otherwise start a worker from a blob URL, which the policy blocks.
const READ_EXCEL_FFLATE = "page/records/import-unzip.ts";
const syncUnzip = {
  name: "sync-unzip",
  setup(b) {
    b.onResolve({ filter: /^fflate$/ }, (args) =>
      /[\\/]node_modules[\\/]read-excel-file[\\/]/.test(args.importer) ? { path: join(root, READ_EXCEL_FFLATE) } : undefined,
    );
  },
};

async function bundle(entry, loader) {
  const result = await build({
    entryPoints: [join(root, entry)],
    bundle: true,
    write: false,
    format: loader === "css" ? undefined : "iife",
    target: loader === "css" ? undefined : "es2022",
    minify: false,
    legalComments: "none",
    charset: "utf8",
    external: ["fonts/*"],
    plugins: loader === "css" ? [] : [syncUnzip],
    define: loader === "css" ? undefined : { __BUILTIN_MICR__: JSON.stringify(micrDataUrl()) },
    logLevel: "warning",
  });
  return result.outputFiles[0].text;
}

function inlineTemplate(html) {
  // Fragments keep each subsystem's markup in its own file: <!--#include path-->.
  return html.replace(/<!--#include ([^ ]+?)-->/g, (_, rel) =>
    inlineTemplate(readFileSync(join(root, "page", rel), "utf8")),
  );
}

const fonts = fontFaces();
let script = await bundle("page/main.ts", "js");
const css = fonts.css + "\n" + (await bundle("page/styles.css", "css"));

// The script sits in an HTML script element: its text must not be able to close it.
if (/<\/script/i.test(script) || /<!--/.test(script)) {
  script = script.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}
if (/<\/style/i.test(css)) throw new Error("the style sheet contains a closing style tag");

const brandMark = "data:image/png;base64," + readFileSync(join(root, "page/shell/brand.png")).toString("base64");
const template = inlineTemplate(readFileSync(join(root, "page/index.html"), "utf8")).replace("{{BRAND_MARK}}", brandMark)
  .replace("{{VERSION}}", version);
const marks = ["<!--STYLE-->", "<!--SCRIPT-->"];
for (const m of marks) {
  if (template.split(m).length !== 2) throw new Error(`page/index.html needs exactly one ${m}`);
}
const html = template
  .replace("<!--STYLE-->", () => `<style nonce="${STYLE_NONCE_PLACEHOLDER}">\n${css}\n</style>`)
  .replace("<!--SCRIPT-->", () => `<script>${script}</script>`);
if ((html.match(/<script\b/gi) || []).length !== 1) throw new Error("the page must hold exactly one script element");
if ((html.match(/<style\b/gi) || []).length !== 1) throw new Error("the page must hold exactly one style element");
if (/\sstyle\s*=|\son[a-z]+\s*=\s*["']/i.test(html.replace(/<script>[\s\S]*<\/script>/, "").replace(/<style[\s\S]*<\/style>/, ""))) {
  throw new Error("inline style attributes and on… handlers are blocked by the page's policy");
}

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, "fonts"), { recursive: true });
writeFileSync(join(out, "index.html"), html);
for (const [src, file] of fonts.files) copyFileSync(src, join(out, "fonts", file));
writeFileSync(join(out, "OFL.txt"), oflNotice());
console.log(`dist: ${out} (index.html ${html.length} bytes, ${fonts.files.length} fonts)`);
