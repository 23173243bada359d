import { defineConfig } from "@playwright/test";
import { CHROMIUM_ARGS } from "../playwright.config";

// Benchmarks print figures; they assert nothing about time.
export default defineConfig({
  testDir: ".",
  testMatch: /.*\.bench\.ts$/,
  workers: 1,
  timeout: 300_000,
  reporter: [["list"]],
  outputDir: "../.test-out/bench",
  use: {
    browserName: "chromium",
    launchOptions: { executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS },
    viewport: { width: 1280, height: 900 },
  },
});
