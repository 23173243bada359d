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
      // The real program under Xvfb depends on the X server and, in some tests, a window manager,
      // whose timing no test controls: in clean runs an app test about once in a few hundred
      // lost a dialog's key or could not open the display. Such a test runs once more; the list
      // reporter still names it as flaky in the run's summary, and a test that fails twice fails.
      retries: 1,
    },
  ],
});
