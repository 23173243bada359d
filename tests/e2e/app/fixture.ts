// The start-up every WebDriver-driven app test shares, as a Playwright fixture: a home of the
// test's own (with a saved document when the test gives one), the program started on it, the
// terms accepted when the test asks, and after the test the program ended with its windows gone.
import { test as base } from "@playwright/test";
import { existsSync } from "node:fs";
import { acceptTerms, freshHome, startApp, testProgram, type App } from "./harness";

export interface AppOptions {
  /** The state file's document at start; none is a first start. */
  saved: object | undefined;
  /** Accept the terms through their dialog once the page shows it, as a new user does. */
  acceptingTerms: boolean;
  zoomInOnLoadStart: boolean;
}

export const test = base.extend<AppOptions & { home: string; app: App }>({
  saved: [undefined, { option: true }],
  acceptingTerms: [false, { option: true }],
  zoomInOnLoadStart: [false, { option: true }],
  home: async ({ saved }, use) => {
    await use(freshHome(saved));
  },
  app: async ({ home, acceptingTerms, zoomInOnLoadStart }, use) => {
    if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
    const app = await startApp({ home, zoomInOnLoadStart });
    try {
      if (acceptingTerms) await acceptTerms(app);
      await use(app);
    } finally {
      await app.stop();
    }
  },
});

export { expect } from "@playwright/test";
