// Serves dist/ the way the desktop host does: the page under its content security policy, with
// the inline script's hash and a fresh style nonce per response.
import { createHash, randomBytes } from "node:crypto";
import { createServer, type Server } from "node:http";
import { readFileSync, existsSync, statSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

// PENNALOFT_DIST serves another build of the page (a benchmark comparing two builds).
export const DIST = process.env.PENNALOFT_DIST ?? fileURLToPath(new URL("../../dist", import.meta.url));
export const NONCE_PLACEHOLDER = "__PENNALOFT_STYLE_NONCE__";

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".woff2": "font/woff2",
  ".txt": "text/plain; charset=utf-8",
};

/** The base64 SHA-256 of the text between the page's one script element's tags. */
export function scriptHash(html: string): string {
  const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)];
  if (scripts.length !== 1) throw new Error(`the page has ${scripts.length} inline scripts, not one`);
  return createHash("sha256").update(scripts[0]![1]!, "utf8").digest("base64");
}

export function policy(hash: string, nonce: string): string {
  return [
    "default-src 'self'",
    `script-src 'self' 'unsafe-inline' 'sha256-${hash}'`,
    `style-src 'self' 'unsafe-inline' 'nonce-${nonce}'`,
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    "connect-src 'self'",
    "frame-src 'none'",
    "child-src 'none'",
  ].join("; ");
}

export async function startServer(): Promise<{ server: Server; origin: string }> {
  const page = readFileSync(join(DIST, "index.html"), "utf8");
  const hash = scriptHash(page);
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    if (path === "/" || path === "/index.html") {
      const nonce = randomBytes(18).toString("base64");
      res.writeHead(200, {
        "Content-Type": TYPES[".html"]!,
        "Content-Security-Policy": policy(hash, nonce),
        "Cache-Control": "no-store",
      });
      res.end(page.split(NONCE_PLACEHOLDER).join(nonce));
      return;
    }
    if (path === "/__blank") {
      // Same origin, no script: lets a test seed local storage before the page first runs.
      res.writeHead(200, { "Content-Type": TYPES[".html"]! });
      res.end("<!doctype html><title>blank</title>");
      return;
    }
    if (path === "/__frame") {
      res.writeHead(200, { "Content-Type": TYPES[".html"]! });
      res.end('<!doctype html><title>frame</title><iframe src="/index.html" width="1000" height="700"></iframe>');
      return;
    }
    const file = join(DIST, path);
    if (!file.startsWith(DIST + "/") || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(readFileSync(file));
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("the test server has no port");
  return { server, origin: `http://127.0.0.1:${address.port}` };
}
