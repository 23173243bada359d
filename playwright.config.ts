import { defineConfig } from "@playwright/test";

// Debian's Chromium, never a downloaded browser. The flags keep it from reaching for hosts
// that this machine cannot reach.
export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export default defineConfig({
  workers: 2,
  timeout: 60_000,
  // A condition gets time to come true on a busy machine; a test never waits longer than it needs.
  expect: { timeout: 20_000 },
  reporter: [["list"]],
  outputDir: ".test-out/playwright",
  projects: [
    {
      name: "page",
      testDir: "tests/e2e/page",
      use: {
        browserName: "chromium",
        launchOptions: { executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS },
        viewport: { width: 1280, height: 900 },
      },
    },
    {
      name: "app",
      testDir: "tests/e2e/app",
      // One app window at a time: they share the display, and a key pressed as a user presses it
      // goes to whichever window has the focus.
      fullyParallel: false,
      workers: 1,
      timeout: 120_000,
    },
  ],
});
