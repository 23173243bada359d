// Starts the test build of the real program under WebKitWebDriver and talks to it through
// selenium-webdriver. Each start gets the data home it is given, so a test can restart the
// program over the same files.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, writeFileSync, writeSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { WebDriver } from "selenium-webdriver";
import { ACCEPTED_PREFS, docWith } from "../fixtures";

// selenium-webdriver is CommonJS without an exports map; require keeps its sub-paths working.
const require = createRequire(import.meta.url);
const { Capabilities, WebDriver: Driver } = require("selenium-webdriver") as typeof import("selenium-webdriver");
const { Executor, HttpClient } = require("selenium-webdriver/http") as typeof import("selenium-webdriver/http");

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const testProgram = path.join(repoRoot, "build/src/pennaloft-test");
export const shippedProgram = path.join(repoRoot, "build/src/pennaloft");

/** How long a start of the program, to its page or its first window, may take on a busy machine. */
export const START_MS = 60_000;

/** One blank-stock account, terms accepted, no tour: the program starts ready to print check 1001. */
export const READY_TO_PRINT = docWith(
  [{ id: "a1", name: "Harbor Studio", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1001, layout: "top" }],
  { prefs: ACCEPTED_PREFS },
);

/** A new home for one start; with a document, its state file holds it as a user's saved data would. */
export function freshHome(document?: object): string {
  const home = mkdtempSync(path.join(tmpdir(), "pennaloft-app-"));
  if (document) {
    mkdirSync(path.dirname(stateFile(home)), { recursive: true, mode: 0o700 });
    writeFileSync(stateFile(home), JSON.stringify(document), { mode: 0o600 });
  }
  return home;
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url: string, driver: ChildProcess): Promise<void> {
  let listening = false;
  await waitForAsync(async () => {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with status ${driver.exitCode}`);
    try {
      listening = (await fetch(`${url}/status`)).ok;
    } catch {
      // not listening yet
    }
    return listening;
  }, 20_000, "WebKitWebDriver did not start listening");
}

export interface App {
  driver: WebDriver;
  home: string;
  stop(): Promise<void>;
}

export interface StartOptions {
  home: string;
  zoomInOnLoadStart?: boolean;
}

/** The environment a program started by a test runs in: everything of its own under home. */
export function appEnvironment(home: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    HOME: home,
    // A bus of this home's own, which exists only when a test starts one: the program is unique
    // per session bus, and tests must not reach a desktop's bus or each other's program.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, "bus")}`,
  };
}

export async function startApp({ home, zoomInOnLoadStart }: StartOptions): Promise<App> {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const webDriver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: ["ignore", "ignore", "pipe"],
    env: appEnvironment(home),
  });
  let stopped = false;
  const stop = async () => {
    if (stopped) return;
    stopped = true;
    webDriver.kill();
    await new Promise((r) => (webDriver.exitCode !== null || webDriver.signalCode !== null ? r(null) : webDriver.once("exit", r)));
  };
  try {
    await waitForDriver(url, webDriver);
    const args = ["--webdriver", ...(zoomInOnLoadStart ? ["--zoom-in-on-load-start"] : [])];
    const capabilities = new Capabilities({ "webkitgtk:browserOptions": { binary: testProgram, args } });
    const driver = await Driver.createSession(new Executor(new HttpClient(url)), capabilities);
    await waitForPage(driver);
    return {
      driver,
      home,
      stop: async () => {
        await driver.quit().catch(() => undefined);
        await stop();
        await waitFor(() => pennaloftWindows().length === 0, 20_000, "the program's window stayed after it was stopped");
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** Where each program started by startProgram writes, until it has ended. */
const programLogs = new Map<ChildProcess, string>();

/**
 * Starts a program of the build without WebDriver, in home's environment. What it writes goes to
 * home's program.log (the test build adds the page's console messages), and a wait that fails
 * while it runs tells how the program is and the end of what it wrote: a start that never
 * reached its page then says why.
 */
export function startProgram(program: string, args: string[], home: string, cwd?: string): ChildProcess {
  const log = path.join(home, "program.log");
  const output = openSync(log, "a", 0o600);
  const all = program === testProgram ? [...args, "--print-console"] : args;
  try {
    // The clock beside GLib's own stamps in the log: what happened how long after the start.
    writeSync(output, `${new Date().toISOString()} started ${path.basename(program)} ${all.join(" ")}\n`);
    const child = spawn(program, all, {
      env: appEnvironment(home),
      cwd,
      stdio: ["ignore", output, output],
    });
    programLogs.set(child, log);
    return child;
  } finally {
    closeSync(output); // the child has its own copy
  }
}

/** Runs the test build with args until done holds, and ends it whether it did or not. */
export async function runUntil(home: string, args: string[], done: () => boolean, message: string): Promise<void> {
  const program = startProgram(testProgram, args, home);
  try {
    await waitFor(done, START_MS, message);
  } finally {
    await ended(program);
  }
}

/** A test's failure, with what its running programs wrote. */
export function failure(message: string): Error {
  const reports = [...programLogs].map(([child, log]) => {
    const state = child.exitCode !== null ? `ended with status ${child.exitCode}`
      : child.signalCode !== null ? `ended by ${child.signalCode}` : "still running";
    const text = existsSync(log) ? readFileSync(log, "utf8") : "";
    const tail = text.length > 6000 ? `…${text.slice(-6000)}` : text;
    return `\n--- ${path.basename(child.spawnfile)} (pid ${child.pid}) ${state}; it wrote:\n${tail.trimEnd() || "(nothing)"}`;
  });
  return new Error(`${message} (${new Date().toISOString()})${reports.join("")}`);
}

/** The state file of a data home given to a started program. */
export const stateFile = (home: string): string => path.join(home, "data", "Pennaloft", "pennaloft.json");

/**
 * A screenshot of the window's page, as base64 PNG. Without hardware acceleration WebKit answers
 * a WebDriver screenshot only while the document can scroll: with a page shorter than the window
 * (the Register or Settings at a large size) the answer never comes. An unseen element one pixel
 * taller than the window makes it scrollable while the picture is taken. The first screenshot
 * after a change can show the frame before it: `afterChange` takes two and gives the second.
 */
export async function viewScreenshot(driver: WebDriver, { afterChange = false } = {}): Promise<string> {
  await driver.executeScript(`
    const prop = document.createElement("div");
    prop.id = "screenshotProp";
    Object.assign(prop.style, { position: "absolute", left: "0", top: "0", width: "1px", height: "calc(100vh + 1px)", visibility: "hidden", pointerEvents: "none" });
    document.body.append(prop);`);
  try {
    if (afterChange) await driver.takeScreenshot();
    return await driver.takeScreenshot();
  } finally {
    await driver.executeScript(`document.getElementById("screenshotProp")?.remove()`);
  }
}

/** Accepts the terms the way a user does, once their dialog is open. */
export async function acceptTerms({ driver }: Pick<App, "driver">): Promise<void> {
  await driver.wait(async () => driver.executeScript(`return document.getElementById("termsDlg").open`), 10_000);
  await driver.executeScript(`document.getElementById("termsCheck").click(); document.getElementById("termsAccept").click();`);
}

export async function waitForPage(driver: WebDriver): Promise<void> {
  await driver.wait(
    async () => (await driver.executeScript("return document.readyState")) === "complete",
    START_MS,
    "the page did not finish loading",
  );
}

export type Outcome = { ok: true; value: unknown } | { ok: false; error: unknown; errorType: string };

/** Posts one command message the way the page's invoke() does and reports how it settled. */
export async function command(driver: WebDriver, message: unknown): Promise<Outcome> {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.pennaloft.postMessage(arguments[0]).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: error instanceof Error ? error.message : error, errorType: typeof error }));`,
    message,
  );
}

/** Whether a PDF file is there and whole: a print may still be writing it. */
export function pdfReadable(pdf: string): boolean {
  if (!existsSync(pdf)) return false;
  try {
    execFileSync("pdfinfo", [pdf], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/**
 * The visible X windows titled exactly `title`, or all visible windows when no title is given, of
 * one process when `pid` is given (a window of an earlier test may still be going away).
 */
export function visibleWindows(title?: string, pid?: number): string[] {
  const name = title === undefined ? "" : `^${title.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`;
  const byProcess = pid === undefined ? [] : ["--pid", String(pid)];
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", ...byProcess, "--name", name], { encoding: "utf8" })
      .trim().split("\n").filter(Boolean);
  } catch {
    return []; // xdotool fails when it finds nothing
  }
}

/** The visible windows titled Pennaloft, the program's and its dialogs. */
export const pennaloftWindows = (): string[] => visibleWindows("Pennaloft");

/** Waits for a visible window titled exactly `title` and returns the first one found. */
export async function windowTitled(title: string, timeout = START_MS): Promise<string> {
  let id = "";
  await waitFor(() => (id = visibleWindows(title)[0] ?? "") !== "", timeout, `no window titled ${title}`);
  return id;
}

/**
 * Sends `key` to a dialog without a window manager until the dialog closes. A key sent in the
 * moment the dialog maps can be lost before GTK takes keys for it (a loaded run once left the
 * Save dialog open), so a dialog still open ten seconds after its key gets the key again. Only
 * for a key that closes the dialog: a dialog already answered is gone before the next press.
 */
export async function closeWithKey(window: string, key: string): Promise<void> {
  let sent = 0;
  await waitFor(() => {
    if (!visibleWindows().includes(window)) return true;
    if (Date.now() - sent > 10_000) {
      sent = Date.now();
      try {
        execFileSync("xdotool", ["key", "--window", window, key], { stdio: "ignore" });
      } catch {
        // closed between the look and the key
      }
    }
    return false;
  }, START_MS, `the window ${window} stayed open after ${key}`);
}

/**
 * Starts openbox on the test's display and waits until it is at work: its check window on the
 * root is alive and it announces activating and minimizing windows. Until then xdotool's requests
 * to the window manager fail ("claims not to support _NET_ACTIVE_WINDOW") or are ignored.
 */
export async function startWindowManager(home: string): Promise<ChildProcess> {
  const xprop = (...args: string[]) => execFileSync("xprop", args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  const atWork = () => {
    try {
      const check = xprop("-root", "_NET_SUPPORTING_WM_CHECK").match(/0x[0-9a-f]+/i);
      const supported = xprop("-root", "_NET_SUPPORTED");
      return !!check && xprop("-id", check[0], "_NET_WM_NAME").includes("Openbox") &&
        ["_NET_ACTIVE_WINDOW", "_NET_WM_STATE_HIDDEN"].every((hint) => supported.includes(hint));
    } catch {
      return false; // not announced yet, or the check window of an openbox that just ended
    }
  };
  const end = Date.now() + START_MS;
  for (;;) {
    // --replace: the openbox of the test before may have exited without the X server having let
    // go of it yet; a plain start would find "another window manager" and end at once. Even so,
    // a loaded run once saw openbox end at start right after the one before it: it starts again.
    const manager = spawn("openbox", ["--replace"], { stdio: ["ignore", "ignore", "pipe"], env: appEnvironment(home) });
    let said = "";
    manager.stderr!.on("data", (chunk) => { said += chunk; });
    const gone = () => manager.exitCode !== null || manager.signalCode !== null;
    try {
      await waitFor(() => gone() || atWork(), Math.max(end - Date.now(), 0), "the window manager did not start");
    } catch (error) {
      await ended(manager);
      throw error;
    }
    if (!gone()) return manager;
    if (Date.now() > end) throw failure(`openbox ended at start, saying: ${said.trim() || "nothing"}`);
  }
}

/**
 * Ends the processes a test started and waits until they are gone and their windows with them,
 * so that the next test finds only its own windows on the display.
 */
export async function ended(...children: (ChildProcess | undefined)[]): Promise<void> {
  const running = children.filter((c): c is ChildProcess => !!c && c.exitCode === null && c.signalCode === null);
  await Promise.all(running.map((child) => new Promise<void>((resolve) => {
    const limit = setTimeout(() => child.kill("SIGKILL"), 10_000);
    child.once("exit", () => {
      clearTimeout(limit);
      resolve();
    });
    child.kill();
  })));
  for (const child of children) if (child) programLogs.delete(child);
  await waitFor(() => pennaloftWindows().length === 0, 20_000, "a window of an ended program stayed on the display");
}

/** Polls condition until it holds; timeout is only the bound past which the test fails. */
export async function waitFor(condition: () => boolean, timeout: number, message: string): Promise<void> {
  await waitForAsync(async () => condition(), timeout, message);
}

async function waitForAsync(condition: () => Promise<boolean>, timeout: number, message: string): Promise<void> {
  const end = Date.now() + timeout;
  while (!(await condition())) {
    if (Date.now() > end) throw failure(message);
    await new Promise((r) => setTimeout(r, 100));
  }
}
