// The shipped host's behaviour, driven through WebKitGTK's WebDriver: the test build of the same
// sources, in a real window under Xvfb, with a data home of its own per test.
import { execFileSync, spawn, spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import {
  acceptTerms,
  appEnvironment,
  command,
  freshHome,
  pdfReadable,
  pennaloftWindows,
  repoRoot,
  runUntil,
  shippedProgram,
  START_MS,
  stateFile,
  startApp,
  testProgram,
  waitFor,
  waitForPage,
  type App,
  ended,
  startProgram,
  startWindowManager,
  visibleWindows,
  windowTitled,
  viewScreenshot,
} from "./harness";

/**
 * In a script run after load: waits until start-up has filled the page, as a user would. Polled,
 * not drawn for: a window no window manager shows may never paint a frame.
 */
const AFTER_START_UP =
  `while (!(document.getElementById("acctSelect")?.options.length > 0)) await new Promise((r) => setTimeout(r, 50));`;

test.beforeAll(() => {
  for (const program of [testProgram, shippedProgram])
    if (!existsSync(program)) throw new Error(`${program} is missing: run cmake --build build first`);
});

let app: App | undefined;
test.afterEach(async () => {
  await app?.stop();
  app = undefined;
});


test("serves the page under its policy, with the script running and the web fonts loaded", async () => {
  const home = freshHome();
  app = await startApp({ home });
  const { driver } = app;

  const page = (await driver.executeScript(`return {
    title: document.title,
    tabs: document.querySelectorAll("[data-tab]").length,
    dataDir: document.getElementById("dataDir")?.textContent,
    width: window.innerWidth,
    height: window.innerHeight,
    url: location.href,
  }`)) as Record<string, unknown>;
  expect(page.title).toBe("Pennaloft");
  expect(page.tabs).toBe(6);
  expect(page.url).toBe("app://localhost/index.html");
  expect([page.width, page.height]).toEqual([1180, 820]);
  // The page asked the host where its data lives.
  await driver.wait(
    async () => (await driver.executeScript(`return document.getElementById("dataDir").textContent`)) ===
      path.join(home, "data", "Pennaloft"),
    10_000,
    "the Settings tab does not show the data folder",
  );

  // The web view's cache is the user's cache, not part of the data folder.
  expect(existsSync(path.join(home, "cache", "Pennaloft"))).toBe(true);
  expect(existsSync(path.join(home, "data", "app.pennaloft.Pennaloft", "web-cache"))).toBe(false);

  // Fonts come from the app origin with a media type the engine accepts.
  const faces = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    Promise.all([document.fonts.load('700 16px "Lora"'), document.fonts.load('400 16px "Public Sans"')])
      .then((sets) => done(sets.map((set) => set.map((face) => face.status))), (e) => done(String(e)));`);
  expect(faces).toEqual([["loaded"], ["loaded"]]);

  // The policy is enforced: a script the page did not ship does not run.
  const injected = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    // A refused inline script would have run as it was appended; the report comes after.
    document.addEventListener("securitypolicyviolation",
      (e) => done({ ran: window.injectedRan === true, violation: e.violatedDirective }), { once: true });
    const script = document.createElement("script");
    script.textContent = "window.injectedRan = true";
    document.head.append(script);`);
  expect(injected).toEqual({ ran: false, violation: expect.stringMatching(/^script-src/) });

  // Nothing but the app origin is ever shown, so no other page can reach the commands.
  const opened = await driver.executeScript(`return window.open("https://example.com/") === null`);
  expect(opened).toBe(true);
  // The host decides a navigation before it answers a command the page sends after asking for
  // it (a later task than the navigation's own), and once that answer is in, WebDriver's next
  // command waits for any load the decision let through.
  const answered = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    location.href = "data:text/html,<p>elsewhere</p>";
    setTimeout(() => window.webkit.messageHandlers.pennaloft.postMessage({ cmd: "store_dir", args: {} })
      .then(() => done(true), () => done(false)), 0);`);
  expect(answered).toBe(true);
  expect(await driver.getCurrentUrl()).toBe("app://localhost/index.html");
  expect(await driver.executeScript("return location.href")).toBe("app://localhost/index.html");
});

test("store_save then store_load returns the same text", async () => {
  const home = freshHome();
  app = await startApp({ home });
  // Text a user could type, and text a C string would cut: an emoji and U+0000.
  const document = '{"payee":"Zoë & Sons 💵","memo":"a\u0000b"}';

  expect(await command(app.driver, { cmd: "store_save", args: { document } })).toEqual({ ok: true, value: null });
  expect(await command(app.driver, { cmd: "store_load", args: {} })).toEqual({
    ok: true,
    value: { path: path.join(home, "data", "Pennaloft"), document, copy: null, unreadable: [] },
  });
  expect(readFileSync(stateFile(home), "utf8")).toBe(document);
  expect(statSync(stateFile(home)).mode & 0o777).toBe(0o600);
});

test("a command outside the five, or a save without a text document, is refused with bad_request and touches nothing", async () => {
  const home = freshHome();
  app = await startApp({ home });
  const refusals: Array<[unknown, string]> = [
    [{ cmd: "delete_everything", args: {} }, 'Pennaloft has no command named "delete_everything".'],
    [{ cmd: "store_save", args: {} }, "store_save needs a document given as text."],
    [{ cmd: "store_save", args: { document: 42 } }, "store_save needs a document given as text."],
    [{ cmd: "export_backup" }, "export_backup needs a document given as text."],
    [{ cmd: "print_title", args: { title: 1001 } }, "print_title needs a title given as text."],
    [{ cmd: "print_title", args: { title: "check-\uD800" } }, "print_title needs a title given as text."],
    ["store_dir", 'Pennaloft has no command named "".'],
    // Names are compared whole: the part after a NUL is not dropped.
    [{ cmd: "store_save\u0000x", args: { document: "{}" } }, 'Pennaloft has no command named "store_save\\u0000x".'],
    // A lone surrogate has no UTF-8 form: storing it would store other text than was sent.
    [{ cmd: "store_save", args: { document: '{"memo":"\uD800"}' } }, "store_save was given a document that is not valid Unicode text."],
  ];
  for (const [message, error] of refusals) {
    const outcome = await command(app.driver, message);
    expect(outcome.ok).toBe(false);
    // The rejection is JSON text: the code the page decides on, and the sentence it shows.
    expect(JSON.parse(String((outcome as { error: unknown }).error))).toEqual({ code: "bad_request", message: error });
  }
  expect(existsSync(stateFile(home))).toBe(false);
});

test("zoom is back at 100 % after every load, a reload included", async () => {
  // The test build zooms each page to 200 % as it starts loading, as a user might have left
  // it; at 200 % the page would be 590 CSS pixels wide.
  app = await startApp({ home: freshHome(), zoomInOnLoadStart: true });
  const width = () => app!.driver.executeScript("return window.innerWidth");
  await app.driver.wait(async () => (await width()) === 1180, 5_000, "zoom not reset after the first load");
  await app.driver.navigate().refresh();
  await waitForPage(app.driver);
  await app.driver.wait(async () => (await width()) === 1180, 5_000, "zoom not reset after the reload");
});

test("the page's saved document survives a restart of the program", async () => {
  const home = freshHome();
  app = await startApp({ home });
  const { driver } = app;
  // Accepting the terms is an edit the page saves at once, through the file store.
  await acceptTerms(app);
  await driver.wait(async () => existsSync(stateFile(home)), 10_000, "the page did not save into the state file");
  const saved = readFileSync(stateFile(home), "utf8");
  await app.stop();

  app = await startApp({ home });
  expect(await command(app.driver, { cmd: "store_load", args: {} })).toEqual({
    ok: true,
    value: { path: path.join(home, "data", "Pennaloft"), document: saved, copy: null, unreadable: [] },
  });
  // The page read it back: the terms are accepted, so their dialog stays closed once the
  // page has drawn the document it read.
  await app.driver.wait(
    async () => app!.driver.executeScript(`return document.getElementById("acctSelect").options.length > 0`),
    10_000,
    "the page did not draw its document",
  );
  expect(await app.driver.executeScript(`return document.getElementById("termsDlg").open`)).toBe(false);
});

test("a document kept in local storage moves into the empty file store", async () => {
  // Three starts of the program.
  test.slow();
  // The page's first-run document, made usable for the check below: start once, accept the
  // terms, and take what the page saved.
  const donor = freshHome();
  app = await startApp({ home: donor });
  await acceptTerms(app);
  await app.driver.wait(async () => existsSync(stateFile(donor)), 10_000, "the page did not save");
  const document = readFileSync(stateFile(donor), "utf8");
  await app.stop();
  app = undefined;

  // Local storage under WebDriver does not outlive the session, so these two runs go without
  // it: the first leaves the document in local storage only, the second reports what the page
  // made of it through the one channel a script has, the store. Each acts once start-up has
  // drawn the page, when the page has decided where its document comes from.
  const home = freshHome();
  const once = (step: string) => `(async () => {
    ${AFTER_START_UP}
    ${step}
  })();`;
  const report = (expression: string) =>
    `window.webkit.messageHandlers.pennaloft.postMessage({ cmd: "store_save", args: { document: JSON.stringify(${expression}) } });`;
  const state = () => (existsSync(stateFile(home)) ? readFileSync(stateFile(home), "utf8") : "");
  // The program is ended as a user's session might end it: only what WebKit has put on disk stays.
  await runWithScript(home, once(`localStorage.setItem("scrivane.v1", ${JSON.stringify(document)}); ${report('"stored"')}`),
    () => state() === '"stored"' && localStorageOnDisk(home, "scrivane.v1") === document);
  rmSync(stateFile(home));

  await runWithScript(home, once(report('{ termsOpen: document.getElementById("termsDlg").open }')), () => state().includes("termsOpen"));
  // The page read the adopted document: its terms are accepted, so their dialog stays closed.
  expect(JSON.parse(state())).toEqual({ termsOpen: false });
});

/** Runs the test build without WebDriver until what the script does has come true. */
async function runWithScript(home: string, source: string, done: () => boolean): Promise<void> {
  const script = path.join(home, "script.js");
  writeFileSync(script, source);
  await runUntil(home, [`--run-after-load=${script}`], done, "the script did not report");
}

/** The value WebKit has written to disk under key in the app origin's local storage, if any. */
function localStorageOnDisk(home: string, key: string): string | null {
  const storage = path.join(home, "data", "app.pennaloft.Pennaloft", "web-data", "storage");
  if (!existsSync(storage)) return null;
  const files = readdirSync(storage, { recursive: true, encoding: "utf8" }).filter((f) => f.endsWith("localstorage.sqlite3"));
  for (const file of files) {
    // WebKit keeps each value as UTF-16 in its table; a reader beside it sees what was committed.
    const value = spawnSync("python3", ["-c", `import sqlite3, sys
try:
    db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
    row = db.execute("SELECT value FROM ItemTable WHERE key = ?", (sys.argv[2],)).fetchone()
except sqlite3.Error:
    row = None
if row: sys.stdout.buffer.write(bytes(row[0]))`, path.join(storage, file), key]);
    if (value.status === 0 && value.stdout.length > 0) return value.stdout.toString("utf16le");
  }
  return null;
}

test("a save the host refuses shows the page's alert once", async () => {
  const home = freshHome();
  // A file where the data folder should be: every store_save fails with the system's text.
  mkdirSync(path.join(home, "data"), { recursive: true });
  writeFileSync(path.join(home, "data", "Pennaloft"), "not a folder");
  app = await startApp({ home });
  const { driver } = app;
  await acceptTerms(app);
  await driver.wait(async () => {
    try {
      await driver.switchTo().alert();
      return true;
    } catch {
      return false;
    }
  }, 10_000, "no alert after a refused save");
  const alert = await driver.switchTo().alert();
  expect(await alert.getText()).toBe("Pennaloft couldn't save. Use File > Export backup to keep a copy.");
  await alert.accept();

  // Another edit, another refused save: no second alert. The page's flush settles once the host
  // has refused the write, after the page has reported the refusal (or not).
  const flushed = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const field = document.querySelector('[data-a="name"]');
    field.value = "Second edit"; field.dispatchEvent(new Event("input", { bubbles: true }));
    window.pennaloftFlush().then(() => done(true), (e) => done(String(e)));`);
  expect(flushed).toBe(true);
  await expect(driver.switchTo().alert()).rejects.toThrow();
  expect(readFileSync(path.join(home, "data", "Pennaloft"), "utf8")).toBe("not a folder");
});

test("window.print() prints on Letter at true size, and afterprint follows its return", async () => {
  // WebKit ignores window.print() in a view driven by WebDriver, so this run goes without it:
  // the test build runs a script after the first load and prints into a PDF file.
  const home = freshHome();
  const pdf = path.join(home, "printed.pdf");
  const script = path.join(home, "print.js");
  writeFileSync(
    script,
    `(() => {
      const events = [];
      addEventListener("beforeprint", () => events.push("beforeprint"));
      // Reported once afterprint has come, on a fresh turn so that a wrong order shows.
      addEventListener("afterprint", () => {
        events.push("afterprint");
        setTimeout(() => window.webkit.messageHandlers.pennaloft.postMessage(
          { cmd: "store_save", args: { document: JSON.stringify(events) } }), 0);
      });
      // An 8.5 × 11 in sheet, as the page prints, with one CSS pixel at 1 in from its corner.
      const body = document.createElement("body");
      body.style.margin = "0";
      document.documentElement.replaceChildren(body);
      const sheet = document.createElement("div");
      Object.assign(sheet.style, { position: "relative", width: "8.5in", height: "11in" });
      const mark = document.createElement("div");
      Object.assign(mark.style, { position: "absolute", left: "1in", top: "1in", width: "1px", height: "1px", background: "#000" });
      sheet.append(mark);
      body.append(sheet);
      // Printed on a fresh turn, once the script that built the sheet has ended.
      setTimeout(() => {
        window.print();
        events.push("returned");
      }, 0);
    })();`,
  );
  await runUntil(home, [`--print-to-pdf=${pdf}`, `--run-after-load=${script}`], () => existsSync(stateFile(home)) && pdfReadable(pdf),
    "nothing was printed");

  expect(JSON.parse(readFileSync(stateFile(home), "utf8"))).toEqual(["beforeprint", "returned", "afterprint"]);
  expect(execFileSync("pdfinfo", [pdf], { encoding: "utf8" })).toMatch(/Page size:\s+612 x 792 pts \(letter\)/);

  // At 96 dpi the mark must cover pixel (96, 96) and nothing else: 1 in from both edges.
  const pgm = execFileSync("pdftoppm", ["-r", "96", "-gray", "-f", "1", "-l", "1", pdf]);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.toString("latin1", 0, 40))!;
  const [width, height] = [Number(header[1]), Number(header[2])];
  expect([width, height]).toEqual([816, 1056]);
  const dark: Array<[number, number]> = [];
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) if (pgm[header[0].length + y * width + x]! < 128) dark.push([x, y]);
  expect(dark).toEqual([[96, 96]]);
});

test("a second start shows the first window and ends; without a display the program says why and fails", async () => {
  const home = freshHome();
  const bus = spawn("dbus-daemon", ["--session", "--nofork", `--address=unix:path=${path.join(home, "bus")}`], {
    stdio: "ignore",
  });
  let manager: ChildProcess | undefined;
  let first: ChildProcess | undefined;
  try {
    await waitFor(() => existsSync(path.join(home, "bus")), 20_000, "the session bus did not start");
    manager = await startWindowManager(home);
    // By process: a window of an earlier test may still be on the screen.
    const visible = () => visibleWindows("Pennaloft", first?.pid);
    first = startProgram(shippedProgram, [], home);
    await waitFor(() => visible().length === 1, 60_000, "the first start showed no window");
    const [id] = visible();
    // A window manager that has not taken the window in yet ignores the request: asked again
    // while the window still shows.
    let asked = 0;
    await waitFor(() => {
      if (visible().length === 0) return true;
      if (Date.now() - asked > 2000) {
        asked = Date.now();
        execFileSync("xdotool", ["windowminimize", id!]);
      }
      return false;
    }, START_MS, "the first window could not be minimized");

    const second = spawnSync(shippedProgram, [], { env: appEnvironment(home), encoding: "utf8", timeout: 30_000 });
    expect(second.status, second.stderr).toBe(0);
    await waitFor(() => visible().length === 1, 20_000, "the second start did not bring the first window back");
    expect(visible()).toEqual([id]);
    expect(first.exitCode).toBeNull();
  } finally {
    await ended(first, manager, bus);
  }

  const environment = appEnvironment(home);
  delete environment.DISPLAY;
  delete environment.WAYLAND_DISPLAY;
  const headless = spawnSync(shippedProgram, [], { env: environment, encoding: "utf8", timeout: 20_000 });
  expect(headless.status).not.toBe(0);
  expect(headless.stderr).toMatch(/^failed to start Pennaloft: \S/m);
});

test("one window titled Pennaloft, 1180 × 820, kept at least 900 × 640, showing our icon", async () => {
  // Only a window manager enforces the minimum size (and lets the web view paint its first
  // frame under Xvfb), so this test brings one.
  const home = freshHome();
  const manager = await startWindowManager(home);
  const program = startProgram(shippedProgram, [], home);
  try {
    let id = "";
    await waitFor(() => {
      // By process: the window of an earlier test may still be going away.
      const ids = visibleWindows("Pennaloft", program.pid);
      id = ids[0] ?? "";
      try {
        return ids.length === 1 && geometry(id).WIDTH === 1180;
      } catch {
        return false; // the window went away between the two questions
      }
    }, START_MS, "no managed Pennaloft window"); // it shows once the page is ready in it
    expect(geometry(id)).toMatchObject({ WIDTH: 1180, HEIGHT: 820 });
    expect(execFileSync("xprop", ["-id", id, "WM_NORMAL_HINTS"], { encoding: "utf8" })).toContain(
      "program specified minimum size: 900 by 640",
    );
    execFileSync("xdotool", ["windowsize", id, "500", "400"]);
    await waitFor(() => geometry(id).WIDTH === 900, 5_000, "the window did not stop at its minimum width");
    expect(geometry(id)).toMatchObject({ WIDTH: 900, HEIGHT: 640 });

    // The window's icon is icons/32x32.png, pixel for pixel (ARGB cardinals against RGBA bytes).
    const numbers = execFileSync("xprop", ["-id", id, "-notype", "32c", "_NET_WM_ICON"], { encoding: "utf8" })
      .replace(/^[^=]*=/, "").split(",").map((n) => Number(n.trim()));
    let at = 0;
    while (at < numbers.length && !(numbers[at] === 32 && numbers[at + 1] === 32)) at += 2 + numbers[at]! * numbers[at + 1]!;
    expect(at, "no 32 × 32 icon on the window").toBeLessThan(numbers.length);
    const expected = execFileSync("convert", [path.join(repoRoot, "icons/32x32.png"), "-depth", "8", "rgba:-"]);
    let difference = 0;
    for (let pixel = 0; pixel < 32 * 32; pixel++) {
      const argb = numbers[at + 2 + pixel]! >>> 0;
      const alpha = expected[pixel * 4 + 3]!;
      difference += Math.abs((argb >>> 24) - alpha);
      if (alpha > 0) difference += Math.abs(((argb >>> 8) & 0xff) - expected[pixel * 4 + 1]!);
    }
    expect(difference / (32 * 32)).toBeLessThan(4);
  } finally {
    await ended(program, manager);
  }
});

test("a page download asks where to save under the page's name, and asks before replacing", async () => {
  const home = freshHome();
  writeFileSync(path.join(home, "register.csv"), "older export");
  const script = path.join(home, "download.js");
  writeFileSync(
    script,
    `(async () => {
      ${AFTER_START_UP}
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob(["Check No,Date\\r\\n"], { type: "text/csv" }));
      link.download = "register.csv";
      document.body.append(link);
      link.click();
    })();`,
  );
  // WebKit starts no download for a click made through WebDriver, so this run goes without it.
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home, home);
  try {
    const dialog = await windowTitled("Save file");
    // The name is filled in; the folder holds a file of that name, so Save asks first.
    const before = new Set(visibleWindows());
    execFileSync("xdotool", ["key", "--window", dialog, "Return"]);
    const question = await newWindow(before);
    expect(readFileSync(path.join(home, "register.csv"), "utf8")).toBe("older export");
    execFileSync("xdotool", ["windowfocus", "--sync", question]);
    execFileSync("xdotool", ["key", "Return"]); // Replace
    // Files the program writes for the user can hold account numbers: readable by the user alone
    // once the download is done.
    const csv = path.join(home, "register.csv");
    // Replacing takes the older file away before the download lands: not there yet is not done yet.
    const written = () => {
      try {
        return readFileSync(csv, "utf8") === "Check No,Date\r\n" && (statSync(csv).mode & 0o777) === 0o600;
      } catch {
        return false;
      }
    };
    await waitFor(
      written,
      10_000,
      "the download was not written where the user chose, for the user alone",
    );
    expect(existsSync(path.join(home, "Downloads"))).toBe(false);
  } finally {
    await ended(program);
  }
});

test("export_backup asks in the data folder and adds .pennaloft to a bare name", async () => {
  const home = freshHome();
  const data = path.join(home, "data", "Pennaloft");
  const script = path.join(home, "export.js");
  writeFileSync(
    script,
    `(async () => {
      const host = window.webkit.messageHandlers.pennaloft;
      await host.postMessage({ cmd: "store_save", args: { document: "{}" } });
      const answer = await host.postMessage({ cmd: "export_backup", args: { document: "{\\"backup\\":true}" } })
        .catch((error) => "error: " + error.message);
      await host.postMessage({ cmd: "store_save", args: { document: JSON.stringify({ answer }) } });
    })();`,
  );
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home);
  try {
    const dialog = await windowTitled("Export backup");
    execFileSync("xdotool", ["key", "--window", dialog, "ctrl+a"]);
    execFileSync("xdotool", ["type", "--window", dialog, "march"]);
    execFileSync("xdotool", ["key", "--window", dialog, "Return"]);
    await waitFor(
      () => existsSync(stateFile(home)) && readFileSync(stateFile(home), "utf8").includes("answer"),
      10_000,
      "export_backup did not answer",
    );
  } finally {
    await ended(program);
  }
  // The dialog opened in the data folder: the bare name landed there, with the extension.
  expect(JSON.parse(readFileSync(stateFile(home), "utf8"))).toEqual({ answer: path.join(data, "march.pennaloft") });
  expect(readFileSync(path.join(data, "march.pennaloft"), "utf8")).toBe('{"backup":true}');
  expect(statSync(path.join(data, "march.pennaloft")).mode & 0o777).toBe(0o600);
});

/** The first window that shows up beside those seen before, such as a dialog's question. */
async function newWindow(before: Set<string>): Promise<string> {
  let found = "";
  await waitFor(() => {
    found = visibleWindows().find((id) => !before.has(id)) ?? "";
    return found !== "";
  }, 20_000, "no new window appeared");
  return found;
}

function geometry(id: string): Record<string, number> {
  const lines = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { encoding: "utf8" }).trim().split("\n");
  return Object.fromEntries(lines.map((line) => line.split("=")).map(([key, value]) => [key, Number(value)]));
}



test("Settings lists each copy with its date, and a copy is restored after the import question", async () => {
  const home = freshHome();
  app = await startApp({ home });
  const { driver } = app;
  await acceptTerms(app);
  await driver.wait(async () => existsSync(stateFile(home)), 10_000, "the page did not save");
  const saved = JSON.parse(readFileSync(stateFile(home), "utf8"));
  const older = structuredClone(saved);
  older.accounts[0].name = "Restored From Copy Two";
  older.checks = [{ id: "c1", acctId: older.accounts[0].id, no: "1001", date: "2026-03-07", payee: "Acme", amountCents: 1250, memo: "", address: "", itemsText: "", status: "printed", printedAt: "2026-03-07T10:00:00.000Z" }];
  const backups = path.join(home, "data", "Pennaloft", "backups");
  mkdirSync(backups, { recursive: true });
  writeFileSync(path.join(backups, "pennaloft.2.json"), JSON.stringify(older));
  const hourAgo = new Date(Date.now() - 3600_000);
  utimesSync(path.join(backups, "pennaloft.2.json"), hourAgo, hourAgo);

  await driver.executeScript(`document.querySelector('.tabs [data-tab="settings"]').click()`);
  await driver.wait(
    async () => driver.executeScript(`return document.querySelectorAll("#copyList [data-copy]").length > 0`),
    10_000,
    "no copy listed",
  );
  const listed: string[] = await driver.executeScript(
    `return [...document.querySelectorAll("#copyList li")].map((li) => li.textContent)`,
  );
  // The copy's day is written as the check's date is (MM/DD/YYYY), whatever the locale's habit.
  const shown: string = await driver.executeScript(
    `const d = new Date(arguments[0]), two = (n) => String(n).padStart(2, "0");
     return two(d.getMonth() + 1) + "/" + two(d.getDate()) + "/" + d.getFullYear() + " " + d.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" })`,
    hourAgo.getTime());
  expect(listed).toEqual([`Copy 2: ${shown}Restore this copy`]);

  await driver.executeScript(`document.querySelector('#copyList [data-copy="2"]').click()`);
  // The question names what each side holds and where the current data goes, and its button the action.
  await driver.wait(async () => driver.executeScript(`return document.getElementById("askDlg").open`), 10_000, "no question");
  const asked: string[] = await driver.executeScript(
    `return [document.getElementById("askTitle").textContent, ...[...document.querySelectorAll("#askBody p")].map((p) => p.textContent), document.getElementById("askConfirm").textContent]`,
  );
  expect(asked).toEqual([
    "Replace everything in Pennaloft with this copy?",
    "This copy holds 1 account (Restored From Copy Two), 1 recorded check, the newest check 1001 dated 03/07/2026.",
    "It replaces what Pennaloft holds now: 1 account ((no name)) and no recorded checks.",
    "What Pennaloft holds now is kept as Copy 1 under Settings, where Restore this copy brings it back.",
    "Replace Everything",
  ]);
  mkdirSync(path.join(repoRoot, ".test-out/app-restore"), { recursive: true });
  writeFileSync(path.join(repoRoot, ".test-out/app-restore/question.png"), await viewScreenshot(driver), "base64");
  await driver.executeScript(`document.getElementById("askConfirm").click()`);
  const done = await driver.wait(async () => driver.switchTo().alert().catch(() => null), 10_000, "no confirmation");
  expect(await done!.getText()).toBe("Backup restored.");
  await done!.accept();
  await driver.wait(
    async () => readFileSync(stateFile(home), "utf8").includes("Restored From Copy Two"),
    10_000,
    "the copy did not become the saved document",
  );
});

test("alert and confirm open the desktop's dialogs titled Pennaloft; Escape is Cancel", async () => {
  const home = freshHome();
  const script = path.join(home, "dialogs.js");
  writeFileSync(
    script,
    `const answers = [confirm("Replace everything in Pennaloft with this backup?"), confirm("Print check 1001 again?")];
    alert("Backup restored.");
    window.webkit.messageHandlers.pennaloft.postMessage({ cmd: "store_save", args: { document: JSON.stringify(answers) } });`,
  );
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home);
  try {
    for (const key of ["Escape", "Return", "Return"]) {
      const dialog = await dialogWindow();
      execFileSync("xdotool", ["windowfocus", "--sync", dialog]);
      execFileSync("xdotool", ["key", key]);
      await waitFor(() => !visibleWindows().includes(dialog), 10_000, "the dialog did not close");
    }
    await waitFor(() => existsSync(stateFile(home)), 10_000, "the page did not go on after its dialogs");
    expect(JSON.parse(readFileSync(stateFile(home), "utf8"))).toEqual([false, true]);
  } finally {
    await ended(program);
  }
});

test("with the desktop set to dark, the page and the program's dialogs stay light", async () => {
  const home = freshHome();
  // The desktop's dark preference as GTK reads it: the setting and a dark theme name both.
  mkdirSync(path.join(home, "config/gtk-4.0"), { recursive: true });
  writeFileSync(
    path.join(home, "config/gtk-4.0/settings.ini"),
    "[Settings]\ngtk-application-prefer-dark-theme=true\ngtk-theme-name=Adwaita-dark\n",
  );
  const script = path.join(home, "dark.js");
  writeFileSync(
    script,
    `const seen = { dark: matchMedia("(prefers-color-scheme: dark)").matches, background: getComputedStyle(document.body).backgroundColor };
    alert("Backup restored.");
    window.webkit.messageHandlers.pennaloft.postMessage({ cmd: "store_save", args: { document: JSON.stringify(seen) } });`,
  );
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home);
  try {
    const dialog = await dialogWindow();
    const shot = path.join(repoRoot, ".test-out/app-host/dark-desktop-dialog.png");
    mkdirSync(path.dirname(shot), { recursive: true });
    // Grabbed again until the message's text is drawn, light on dark or dark on light.
    let gray = [0, 0];
    await waitFor(() => {
      execFileSync("import", ["-window", dialog, shot]);
      gray = execFileSync("convert", [shot, "-colorspace", "gray", "-format", "%[fx:mean] %[fx:minima] %[fx:maxima]", "info:"], { encoding: "utf8" })
        .split(" ").map(Number);
      return gray[2]! - gray[1]! > 0.5;
    }, 20_000, "the dialog's text was never drawn");
    expect(gray[0], "the dialog is drawn dark").toBeGreaterThan(0.7);
    execFileSync("xdotool", ["windowfocus", "--sync", dialog]);
    execFileSync("xdotool", ["key", "Return"]);
    await waitFor(() => existsSync(stateFile(home)), 10_000, "the page did not go on after its dialog");
    const seen = JSON.parse(readFileSync(stateFile(home), "utf8"));
    expect(seen.dark).toBe(false);
    const [r, g, b] = String(seen.background).match(/\d+/g)!.map(Number);
    expect(Math.min(r!, g!, b!), `page background ${seen.background}`).toBeGreaterThan(200);
  } finally {
    await ended(program);
  }
});

/** A window titled Pennaloft that is smaller than the main window: the page's dialog. */
async function dialogWindow(): Promise<string> {
  let found = "";
  await waitFor(() => {
    found = pennaloftWindows().find((id) => geometry(id).WIDTH! < 900) ?? "";
    return found !== "";
  }, 60_000, "no dialog titled Pennaloft");
  expect(() => execFileSync("xdotool", ["search", "--onlyvisible", "--name", "JavaScript"], { encoding: "utf8" })).toThrow();
  return found;
}

test("a right-click shows no browser menu: nothing on the page, the four editing actions on a field", async () => {
  const home = freshHome();
  const script = path.join(home, "field.js");
  writeFileSync(
    script,
    `const field = document.createElement("textarea");
    Object.assign(field.style, { position: "fixed", left: "0", top: "400px", width: "100%", height: "400px" });
    document.body.replaceChildren(field);
    requestAnimationFrame(() => requestAnimationFrame(() => window.webkit.messageHandlers.pennaloft.postMessage(
      { cmd: "store_save", args: { document: "{}" } })));`,
  );
  const program = startProgram(testProgram, [`--run-after-load=${script}`], home);
  try {
    await waitFor(() => existsSync(stateFile(home)), 60_000, "the field was not drawn");
    const main = await windowTitled("Pennaloft");
    const before = new Set(visibleWindows());
    // First on the page, then on the field: events come in order, so by the time the field's
    // menu shows, a menu for the page would have shown too.
    // On a busy machine the first clicks can reach the window before it takes pointer input:
    // the pair is sent again while no menu has shown for a few seconds.
    let menu = "";
    let sent = 0;
    await waitFor(() => {
      menu = visibleWindows().find((id) => !before.has(id)) ?? "";
      if (menu === "" && Date.now() - sent > 3000) {
        sent = Date.now();
        execFileSync("xdotool", ["mousemove", "--window", main, "300", "100", "click", "3"]);
        execFileSync("xdotool", ["mousemove", "--window", main, "300", "600", "click", "3"]);
      }
      return menu !== "";
    }, START_MS, "no menu appeared");
    const menus = visibleWindows().filter((id) => !before.has(id) && geometry(id).WIDTH! > 1);
    expect(menus).toEqual([menu]);
    // Cut, Copy, Paste and Select All: far shorter than the browser's menu of a field.
    expect(geometry(menu).HEIGHT).toBeLessThan(200);
    expect(geometry(menu).Y).toBeGreaterThan(400);
  } finally {
    await ended(program);
  }
});
