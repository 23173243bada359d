// The window appears with the page in it. It stays hidden until the page has filled in its frame,
// and from the moment it maps it shows the page's own colours: the first look at it finds the
// header, or at worst the page's background for the instant before WebKit's first frame, never
// an empty white or grey window.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { appEnvironment, freshHome, repoRoot, shippedProgram } from "./harness";

const HEADER = "0B3D2E";
const BACKGROUND = "F3F6F2";
const out = path.join(repoRoot, ".test-out", "first-paint");

function visibleWindow(): string {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Pennaloft$"], { encoding: "utf8" }).trim();
  } catch {
    return "";
  }
}

/** The colour of one pixel of a screenshot, as six hex digits. */
function pixel(image: string, x: number, y: number): string {
  return execFileSync("convert", [image, "-crop", `1x1+${x}+${y}`, "-depth", "8", "-format", "%[hex:u.p{0,0}]", "info:"], {
    encoding: "utf8",
  }).trim().slice(0, 6).toUpperCase();
}

/** The colours of a screenshot with the share of the image each covers, largest first. */
function palette(image: string): { colour: string; share: number }[] {
  const text = execFileSync("convert", [image, "-depth", "8", "-format", "%c", "histogram:info:"], { encoding: "utf8" });
  const rows = [...text.matchAll(/^\s*(\d+):.*#([0-9A-F]{6})/gim)].map((m) => ({ count: Number(m[1]), colour: m[2]!.toUpperCase() }));
  const total = rows.reduce((sum, row) => sum + row.count, 0);
  return rows.map((row) => ({ colour: row.colour, share: row.count / total })).sort((a, b) => b.share - a.share);
}

test("the window maps with the page's frame in it, never empty white or grey", async () => {
  mkdirSync(out, { recursive: true });
  const home = freshHome();
  const manager = spawn("openbox", [], { stdio: "ignore", env: appEnvironment(home) });
  const program = spawn(shippedProgram, [], { env: appEnvironment(home), stdio: "ignore" });
  try {
    // Polled as fast as xdotool answers, so the first look is as close to the map as it can be.
    let id = "";
    const end = Date.now() + 60_000;
    while (!(id = visibleWindow())) {
      if (Date.now() > end || program.exitCode !== null) throw new Error("no Pennaloft window mapped");
      await new Promise((r) => setImmediate(r));
    }
    const first = path.join(out, "at-map.png");
    execFileSync("import", ["-window", id, first]);

    const colours = palette(first);
    const headerShown = pixel(first, 600, 20) === HEADER;
    const onlyBackground = colours[0]!.colour === BACKGROUND && colours[0]!.share > 0.99;
    expect(headerShown || onlyBackground, `the window mapped showing ${JSON.stringify(colours.slice(0, 4))}`).toBe(true);

    // And the frame follows: the header across the top, the page's background beside the forms.
    const later = path.join(out, "frame.png");
    await expect.poll(() => {
      execFileSync("import", ["-window", id, later]);
      return pixel(later, 600, 20);
    }, { timeout: 20_000 }).toBe(HEADER);
    expect(palette(later).map((c) => c.colour)).toContain(BACKGROUND);
  } finally {
    program.kill();
    manager.kill();
  }
});
