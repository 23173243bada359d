// The desktop's own dialogs in the real program: the question before an action is a GTK dialog
// whose buttons name the action, with Cancel what Enter and Escape give; About is GTK's About
// dialog; a file chooser cancelled with Escape leaves nothing on standard error. Read through the
// accessibility bus as a screen reader reads them, under a private session bus and openbox.
// Screenshots are kept under .test-out/app-dialogs for a person to look at.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { ACCEPTED_PREFS, docWith } from "../fixtures";
import {
  ended, freshHome, repoRoot, START_MS, startProgram, startWindowManager, stateFile, testProgram,
  visibleWindows, waitFor, windowTitled,
} from "./harness";
import { atspi, readTree, walk, type AxNode } from "./atspi";

const OUT = path.join(repoRoot, ".test-out/app-dialogs");
/** Reading the whole tree takes seconds of a busy machine; the first reads wait for the start too. */
const TREE_MS = 2.5 * START_MS;





/** The whole display as a person sees it. */
function screenshot(name: string): void {
  mkdirSync(OUT, { recursive: true });
  execFileSync("import", ["-window", "root", path.join(OUT, name)]);
}

/** The GTK window named `name` in the tree (a question is named by its heading), once it is there. */
async function windowNode(home: string, name: string): Promise<AxNode> {
  let found: AxNode | undefined;
  await waitFor(() => {
    found = readTree(home).flatMap((app) => [...walk(app)])
      .find((n) => n.name === name && (n.states.includes("modal") || n.role === "dialog"));
    return !!found;
  }, TREE_MS, `no window named "${name}" in the accessibility tree`);
  return found!;
}

const buttonsOf = (node: AxNode) => [...walk(node)].filter((n) => n.role === "push button" && n.name);
/** A button's words as shown: the text of its label (GTK 4.8 gives the button that text twice as its name). */
const shownLabel = (button: AxNode) => [...walk(button)].find((n) => n.role === "label")?.text ?? button.name;
const textsOf = (node: AxNode) => [...walk(node)].filter((n) => n.role === "label").map((n) => n.text ?? n.name);

/** Presses keys in the window titled `title`, as a user whose window it is. */
async function pressIn(title: string, ...keys: string[]): Promise<void> {
  const window = await windowTitled(title);
  execFileSync("xdotool", ["windowactivate", "--sync", window]);
  execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);
  await waitFor(() => !visibleWindows(title).includes(window), START_MS, `"${title}" did not close`);
}

let bus: ChildProcess | undefined;
let program: ChildProcess | undefined;
let manager: ChildProcess | undefined;

test.beforeAll(() => {
  if (!existsSync(testProgram)) throw new Error(`${testProgram} is missing: run cmake --build build first`);
});

test.afterEach(async () => {
  await ended(program);
  await ended(manager, bus);
  program = manager = bus = undefined;
});

/** The program on home, under its own session bus (and so its own accessibility bus) and openbox. */
async function start(home: string, script: string): Promise<void> {
  bus = spawn("dbus-daemon", ["--session", "--nofork", `--address=unix:path=${path.join(home, "bus")}`], { stdio: "ignore" });
  await waitFor(() => existsSync(path.join(home, "bus")), 20_000, "the session bus did not start");
  manager = await startWindowManager(home);
  const file = path.join(home, "script.js");
  writeFileSync(file, script);
  program = startProgram(testProgram, [`--run-after-load=${file}`], home);
}

const GLOBEX = {
  id: "c1", acctId: "a1", no: "1001", date: "2026-03-07", payee: "Globex Corp", amountCents: 125000, memo: "", address: "",
  itemsText: "", status: "printed", printedAt: "2026-03-07T10:00:00.000Z",
};
const WITH_CHECK = docWith(
  [{ id: "a1", name: "Harbor Studio", stock: "blank", routing: "011000015", acct: "123456789", nextNo: 1002, layout: "top" }],
  { prefs: ACCEPTED_PREFS, checks: [GLOBEX] },
);

/**
 * Once start-up has read the state file, the page shows its register; then each F9 pressed in the
 * window presses the next of its row buttons: Print, Void, Void.
 */
const REGISTER_STEPS = `const timer = setInterval(() => {
  if (!document.querySelector("#regTable [data-void]")) return document.querySelector('[data-tab="register"]')?.click();
  clearInterval(timer);
  const steps = ["[data-printrow]", "[data-void]", "[data-void]"];
  document.addEventListener("keydown", (e) => {
    if (e.key !== "F9" || !steps.length) return;
    document.querySelector("#regTable " + steps.shift()).click();
  });
  console.log("dialogs-test: register shown");
}, 100);`;

/** Has the page press its next register button, as the user would with the window in front. */
async function nextStep(): Promise<void> {
  const main = await windowTitled("Pennaloft");
  execFileSync("xdotool", ["windowactivate", "--sync", main]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "F9"]);
}

test("a question is GTK's dialog naming its action: Escape and Enter give Cancel and change nothing, the action's button acts", async () => {
  test.setTimeout(600_000);
  const home = freshHome(WITH_CHECK);
  await start(home, REGISTER_STEPS);
  const stored = () => JSON.parse(readFileSync(stateFile(home), "utf8")) as { checks: Array<{ status: string; reprints?: string[] }> };
  const before = readFileSync(stateFile(home), "utf8");
  const log = path.join(home, "program.log");
  await waitFor(() => readFileSync(log, "utf8").includes("dialogs-test: register shown"), TREE_MS, "the register did not show");

  // Print again: not destructive, so its button is the suggested one; Escape is Cancel.
  await nextStep();
  const reprint = await windowNode(home, "Print check 1001 again?");
  expect(buttonsOf(reprint).map(shownLabel)).toEqual(["Cancel", "Print Again"]);
  expect(textsOf(reprint).join(" ")).toContain("a second check with the same number");
  screenshot("print-again-question.png");
  await pressIn("Print check 1001 again?", "Escape");

  // Void: destructive; Cancel has the focus, so Enter takes nothing away.
  await nextStep();
  const question = await windowNode(home, "Void check 1001 to Globex Corp?");
  expect(question.states).toContain("modal");
  expect(buttonsOf(question).map(shownLabel)).toEqual(["Cancel", "Void Check 1001"]);
  expect(textsOf(question).slice(0, 2)).toEqual(["Void check 1001 to Globex Corp?", "It stays in the register, marked void, and Restore brings it back."]);
  screenshot("void-question.png");
  await pressIn("Void check 1001 to Globex Corp?", "Return");
  expect(readFileSync(stateFile(home), "utf8")).toBe(before);

  // The same question answered with its action, through its button as a screen reader presses it.
  await nextStep();
  const again = await windowNode(home, "Void check 1001 to Globex Corp?");
  const action = buttonsOf(again).find((b) => shownLabel(b) === "Void Check 1001")!;
  atspi(home, "act", "push button", action.name, "click");
  await waitFor(() => stored().checks[0]!.status === "void", START_MS, "the check was not voided");
  expect(stored().checks[0]!.reprints ?? []).toEqual([]);
});

test("About is GTK's About dialog with the version, licence, website and the fonts' credits", async () => {
  test.setTimeout(420_000);
  const home = freshHome(WITH_CHECK);
  await start(home, `const timer = setInterval(() => {
    if (!document.querySelector("#acctSelect option")) return;
    clearInterval(timer);
    document.getElementById("btnFile").click();
    document.getElementById("menuAbout").click();
  }, 100);`);
  const about = await windowNode(home, "About Pennaloft");
  const version = /project\(pennaloft VERSION ([0-9.]+)/.exec(readFileSync(path.join(repoRoot, "CMakeLists.txt"), "utf8"))![1]!;
  const texts = textsOf(about);
  expect(texts).toEqual(expect.arrayContaining(["Pennaloft", version, "Write and print bank checks on US Letter paper."]));
  expect(texts).toEqual(expect.arrayContaining(["Website", "© 2026 The Pennaloft developers"]));
  screenshot("about.png");

  // The credits page names every font the package's copyright file lists, with its licence. Its
  // tab is the one after About, where the focus starts.
  const window = await windowTitled("About Pennaloft");
  execFileSync("xdotool", ["windowactivate", "--sync", window]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "Right", "space"]);
  let credits: string[] = [];
  const fonts = [...readFileSync(path.join(repoRoot, "packaging/copyright"), "utf8").matchAll(/^ The (.+) web fonts \(/gm)].map((m) => m[1]!);
  expect(fonts.length).toBeGreaterThan(0);
  await waitFor(() => {
    credits = readTree(home).flatMap((a) => [...walk(a)]).filter((n) => n.role === "label").map((n) => n.text ?? n.name);
    return credits.some((t) => t.includes("Courier Prime"));
  }, TREE_MS, "the credits did not show");
  for (const font of fonts) expect(credits.join("\n")).toMatch(new RegExp(`${font}, © .*SIL Open Font License 1\\.1`));
  screenshot("about-credits.png");
});

test("a file chooser cancelled with Escape answers the page and writes no critical warning", async () => {
  test.setTimeout(180_000);
  const home = freshHome(WITH_CHECK);
  await start(home, `window.webkit.messageHandlers.pennaloft.postMessage({cmd: "import_backup", args: {}}).then(
    (value) => console.log("dialogs-test: answered " + JSON.stringify(value)),
    (error) => console.log("dialogs-test: failed " + error));`);
  await pressIn("Import backup", "Escape");
  const log = path.join(home, "program.log");
  await waitFor(() => readFileSync(log, "utf8").includes("dialogs-test: "), START_MS, "the import did not answer");
  expect(readFileSync(log, "utf8")).toContain("dialogs-test: answered null");
  expect(readFileSync(log, "utf8")).not.toMatch(/CRITICAL/);
});
