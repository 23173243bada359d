// Page tests run the built page in Debian's Chromium under the real content security policy.
// Any policy violation, uncaught error or console error fails the test.
import { test as base, expect, type Page } from "@playwright/test";
import { startServer } from "./server";

export { expect };

export const LS = "scrivane.v1";

export interface OpenOptions {
  /** A stored document (serialised as JSON) or stored text as it is; nothing = first start. */
  doc?: object;
  raw?: string;
  /** Accept the terms and skip the tour in the stored document, so dialogs stay closed. */
  accept?: boolean;
}

type Fixtures = { origin: string; pageErrors: string[] };

// One server per worker process; openApp finds it here.
let serverOrigin = "";

export const test = base.extend<Fixtures, { server: { origin: string } }>({
  server: [
    async ({}, use) => {
      const { server, origin } = await startServer();
      serverOrigin = origin;
      await use({ origin });
      await new Promise((ok) => server.close(ok));
    },
    { scope: "worker", auto: true },
  ],
  origin: async ({ server }, use) => use(server.origin),
  pageErrors: [async ({ page }, use) => {
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
    page.on("console", (m) => {
      // The page's icon link names a file the app does not carry; nothing depends on it.
      if (m.type() === "error" && !/\.ico$/.test(m.location().url)) errors.push(`console error: ${m.text()}`);
    });
    await page.addInitScript(() => {
      document.addEventListener("securitypolicyviolation", (e) => {
        console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI} ${e.sample}`);
      });
    });
    await use(errors);
    expect(errors, "the page reported errors").toEqual([]);
  }, { auto: true }],
});

export const ACCEPTED_PREFS = { showTutorial: false, terms: { v: 1, at: "2026-01-02T03:04:05.000Z" } };

/** A minimal stored document; normalisation fills in every default. */
export function docWith(accounts: object[] = [{ id: "a1", name: "" }], extra: object = {}): Record<string, unknown> {
  const first = accounts[0] as { id?: string };
  return { accounts, activeId: first?.id ?? "", checks: [], payees: [], fonts: [], micrFont: null, ...extra };
}

export async function seed(page: Page, text: string | null): Promise<void> {
  await page.goto(`${serverOrigin}/__blank`);
  await page.evaluate(
    ([key, value]) => {
      localStorage.clear();
      if (value !== null) localStorage.setItem(key!, value);
    },
    [LS, text] as const,
  );
}

/** Opens the page after seeding its storage; resolves when start-up has filled the forms. */
export async function openApp(page: Page, options: OpenOptions = {}): Promise<void> {
  let text: string | null = options.raw ?? null;
  if (options.doc || options.accept) {
    const doc = { ...(options.doc ?? docWith()) } as Record<string, unknown>;
    if (options.accept) doc.prefs = { ...ACCEPTED_PREFS, ...(doc.prefs as object | undefined) };
    text = JSON.stringify(doc);
  }
  await seed(page, text);
  await page.goto(`${serverOrigin}/index.html`);
  await expect(page.locator("#acctSelect option").first()).toBeAttached();
}

/**
 * The stored document once the page has saved what it holds: the page gathers changes before
 * writing them and writes at once when it is hidden, which the event here stands for.
 */
export async function storedDoc(page: Page): Promise<any> {
  const text = await page.evaluate((key) => {
    window.dispatchEvent(new PageTransitionEvent("pagehide"));
    return localStorage.getItem(key);
  }, LS);
  return text === null ? null : JSON.parse(text);
}

/** What the page's question dialog asked, as a user reads it. */
export interface Asked {
  title: string;
  body: string[];
  confirm: string;
  /** The confirming button is styled as destroying or replacing data. */
  destructive: boolean;
  /** The whole question as one text: title, then the body's paragraphs. */
  text: string;
}

/** Waits for the page's question dialog, reads it, and answers with the action's button or Cancel. */
export async function answerQuestion(page: Page, confirm: boolean): Promise<Asked> {
  const dialog = page.locator("#askDlg");
  await expect(dialog).toBeVisible();
  const title = (await dialog.locator("#askTitle").textContent()) ?? "";
  const body = await dialog.locator("#askBody p").allTextContents();
  const button = dialog.locator("#askConfirm");
  const asked = {
    title,
    body,
    confirm: (await button.textContent()) ?? "",
    destructive: (await button.getAttribute("class"))?.split(" ").includes("danger") ?? false,
    text: [title, ...body].join(" "),
  };
  await (confirm ? button : dialog.locator("#askCancel")).click();
  await expect(dialog).toBeHidden();
  return asked;
}

/** Collects the texts of alerts and confirms, answering every confirm as told. */
export function answerDialogs(page: Page, accept = true): string[] {
  const seen: string[] = [];
  page.on("dialog", async (d) => {
    seen.push(d.message());
    if (accept) await d.accept();
    else await d.dismiss();
  });
  return seen;
}
