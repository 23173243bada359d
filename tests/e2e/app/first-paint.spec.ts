// The window appears with the page in it. It stays hidden until the page has filled in its frame,
// and from the moment it maps it shows the page's own colours: the first look at it finds the
// header, or at worst the page's background for the instant before WebKit's first frame, never
// an empty white or grey window.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ended, failure, freshHome, pennaloftWindows, repoRoot, shippedProgram, startProgram, startWindowManager } from "./harness";

/** The header's dark green (#0B3D2E), dimmed or not by the backdrop of the terms dialog over it. */
const isHeader = (hex: string) => [0, 2, 4].every((at) => parseInt(hex.slice(at, at + 2), 16) < 0x48) && hex.slice(2, 4) > hex.slice(0, 2);
const BACKGROUND = "F3F6F2";
const out = path.join(repoRoot, ".test-out", "first-paint");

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
  const manager = await startWindowManager(home);
  const program = startProgram(shippedProgram, [], home);
  try {
    // Polled as fast as xdotool answers, so the first look is as close to the map as it can be.
    let id = "";
    const end = Date.now() + 60_000;
    while (!(id = pennaloftWindows()[0] ?? "")) {
      if (Date.now() > end || program.exitCode !== null) throw failure("no Pennaloft window mapped");
      await new Promise((r) => setImmediate(r));
    }
    // Looked at from the map until the header shows: every look finds the header, or the page's
    // background for the instant before WebKit's first frame. Without a compositor to hold a new
    // window back, Xvfb shows it black until the program first draws into it: that instant is the
    // X server's, before anything of ours, and is let pass.
    const seen: string[] = [];
    for (let look = 0; ; look++) {
      const shot = path.join(out, look === 0 ? "at-map.png" : "frame.png");
      execFileSync("import", ["-window", id, shot]);
      const colours = palette(shot);
      const only = colours[0]!.share > 0.99 ? colours[0]!.colour : "";
      if (only === "000000" && seen.length === 0) continue;
      if (isHeader(pixel(shot, 600, 20))) break;
      seen.push(JSON.stringify(colours.slice(0, 4)));
      expect(only, `the window showed ${seen.at(-1)} before the page`).toBe(BACKGROUND);
      if (Date.now() > end) throw failure("the page's frame never showed");
    }
  } finally {
    await ended(program, manager);
  }
});
