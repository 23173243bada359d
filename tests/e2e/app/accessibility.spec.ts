// What a screen reader finds of the running program: the page's controls on the accessibility
// bus (AT-SPI), read with pyatspi as Orca reads them, under a private session bus whose
// org.a11y.Bus starts a private accessibility bus. The tree the test read is kept under
// .test-out/accessibility for a person to look at.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import {
  ended, freshHome, pdfReadable, startWindowManager, READY_TO_PRINT, repoRoot, START_MS, startProgram, stateFile,
  testProgram, waitFor, windowTitled,
} from "./harness";
import { atspi, readTree, walk, type AxNode } from "./atspi";

const OUT = path.join(repoRoot, ".test-out/accessibility");
/** The Write tab's tree as text, a node a line, for a person to read (and to quote). */
const WRITE_TREE_DIR = path.join(repoRoot, ".test-out/app-accessibility");




const all = (apps: AxNode[]): AxNode[] => apps.flatMap((app) => [...walk(app)]);
/** A node's own text and its descendants' text, as a reader reads a region out. */
const textOf = (node: AxNode): string => [...walk(node)].map((n) => n.text ?? "").join("");
const named = (apps: AxNode[], role: string, name: string): AxNode | undefined =>
  all(apps).find((n) => n.role === role && n.name === name);

/** The tree once the Write tab's form is in it, kept in OUT as file. */
async function treeWithForm(home: string, file: string): Promise<AxNode[]> {
  let apps: AxNode[] = [];
  await waitFor(() => !!named((apps = readTree(home)), "entry", "Pay to the order of"), START_MS,
    "the page's form never reached the accessibility tree");
  mkdirSync(OUT, { recursive: true });
  writeFileSync(path.join(OUT, file), JSON.stringify(apps, null, 1));
  return apps;
}

/** The page's subtree, a node a line: role, "name", [states], and description, text or columns. */
function treeText(apps: AxNode[]): string {
  const page = all(apps).find((n) => n.role === "document web");
  const lines: string[] = [];
  const line = (n: AxNode, depth: number): void => {
    const extra = [
      n.description ? `description "${n.description}"` : "",
      n.columns ? `columns ${JSON.stringify(n.columns)}` : "",
      n.attributes ? `live ${JSON.stringify(n.attributes)}` : "",
      n.text && !n.children?.length ? `text "${n.text}"` : "",
    ].filter(Boolean);
    lines.push(`${"  ".repeat(depth)}${n.role} "${n.name}" [${n.states.join(", ")}]${extra.length ? ` ${extra.join(" ")}` : ""}`);
    for (const child of n.children ?? []) line(child, depth + 1);
  };
  if (page) line(page, 0);
  return lines.join("\n") + "\n";
}


let bus: ChildProcess | undefined;
let program: ChildProcess | undefined;
let manager: ChildProcess | undefined;

test.afterEach(async () => {
  await ended(program);
  await ended(manager, bus);
  program = manager = bus = undefined;
});

async function start(home: string, args: string[] = []): Promise<void> {
  bus = spawn("dbus-daemon", ["--session", "--nofork", `--address=unix:path=${path.join(home, "bus")}`], { stdio: "ignore" });
  await waitFor(() => existsSync(path.join(home, "bus")), 20_000, "the session bus did not start");
  // Keys typed through the registry go where the display's focus is: a window manager gives it
  // to the program's window.
  manager = await startWindowManager(home);
  program = startProgram(testProgram, args, home);
}

test("a screen reader finds the Write tab's controls with their names, roles and states", async () => {
  test.setTimeout(180_000);
  const home = freshHome(READY_TO_PRINT);
  await start(home);
  let apps = await treeWithForm(home, "write-tab.json");

  // The page itself, not cut off at the web view.
  expect(named(apps, "document web", "Pennaloft")).toBeDefined();

  const controls: Array<[role: string, name: string, states: string[]]> = [
    // A box is named by its label alone, not by its label with its own value or placeholder.
    ["entry", "Check number", ["editable", "enabled", "focusable"]],
    ["entry", "Pay to the order of", ["editable", "enabled", "focusable"]],
    ["entry", "Amount in dollars", ["editable", "enabled", "focusable"]],
    ["entry", "Memo", ["editable", "enabled", "focusable"]],
    ["entry", "Mailing address", ["editable", "enabled", "focusable", "multi line"]],
    ["entry", "Stub details", ["editable", "enabled", "focusable", "multi line"]],
    ["push button", "Print check", ["enabled", "focusable"]],
    // A push button that opens and closes the menu (WebKit would make one with aria-haspopup a
    // "combo box", which Orca reads as a list to pick from).
    ["push button", "File", ["enabled", "focusable", "expandable"]],
    ["page tab", "Write a check", ["selectable", "selected"]],
    ["page tab", "Register", ["selectable"]],
    ["page tab", "Accounts", ["selectable"]],
    ["page tab", "Design", ["selectable"]],
    ["page tab", "Layout & alignment", ["selectable"]],
    ["page tab", "Settings", ["selectable"]],
  ];
  for (const [role, name, states] of controls) {
    const node = named(apps, role, name);
    expect(node, `${role} "${name}"`).toBeDefined();
    expect(node!.states, `${role} "${name}"`).toEqual(expect.arrayContaining(states));
  }
  // One tab is selected, and the tabs are a tab list's.
  const tabList = all(apps).find((n) => n.role === "page tab list");
  expect(tabList?.children?.filter((c) => c.role === "page tab").map((c) => c.name)).toEqual(
    ["Write a check", "Register", "Accounts", "Design", "Layout & alignment", "Settings"]);
  expect(all(apps).filter((n) => n.role === "page tab" && n.states.includes("selected")).map((n) => n.name))
    .toEqual(["Write a check"]);

  // Opened, the File menu is a menu named by its button, of menu items, and the button says so.
  atspi(home, "act", "push button", "File", "press");
  await waitFor(() => !!named((apps = readTree(home)), "menu", "File"), START_MS, "the File menu did not open as a menu");
  expect(named(apps, "menu", "File")!.children?.map((c) => [c.role, c.name])).toEqual([
    ["menu item", "Export backup"], ["menu item", "Import backup"], ["menu item", "Import payments"], ["separator", ""], ["menu item", "About Pennaloft"],
  ]);
  expect(named(apps, "push button", "File")!.states).toContain("expanded");
});

test("a check is written, printed and recorded by accessibility actions alone", async () => {
  test.setTimeout(240_000);
  const home = freshHome(READY_TO_PRINT);
  const pdf = path.join(home, "check.pdf");
  await start(home, [`--print-to-pdf=${pdf}`]);
  await treeWithForm(home, "walk-start.json");

  // The keys typed below go to the active window: it has to be the program's.
  const window = await windowTitled("Pennaloft");
  const active = () => {
    try {
      return execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
    } catch {
      return ""; // no active window yet
    }
  };
  await waitFor(() => active() === window, START_MS, "the program's window did not become the active one");

  // A refusal is an alert: read out at once, interrupting, with its words.
  let apps: AxNode[] = [];
  const liveWith = (text: string) => all(apps).find((n) => n.attributes?.live && textOf(n) === text);
  atspi(home, "act", "push button", "Print check", "press");
  await waitFor(() => (apps = readTree(home), !!liveWith("Enter who the check is payable to.")), START_MS,
    "the refusal of an empty form was not in a live region");
  expect(liveWith("Enter who the check is payable to.")).toMatchObject({ role: "notification", attributes: { live: "assertive" } });

  // As a screen reader's user does: focus and text through the entries (EditableText where WebKit
  // has it, else typing through the registry), buttons through their Action.
  for (const [name, text] of [["Pay to the order of", "Northwind Traders"], ["Amount in dollars", "12.50"]]) {
    atspi(home, "set-text", "entry", name!, text!);
    await waitFor(() => named((apps = readTree(home)), "entry", name!)?.text === text, START_MS,
      `the text set in "${name}" through the accessibility bus did not show`);
  }
  // The page took the typing as its own: the amount in words is written beside the box.
  expect(all(apps).some((n) => /twelve and 50\/100/i.test(n.text ?? ""))).toBe(true);

  // The preview is one image that reads the check, dated as the check prints it; the sheet's
  // pieces ("DATE", "**12.50", the bank line…) are not in the tree, as children or as its text.
  const days = [new Date(), new Date(Date.now() - 86_400_000)].map((d) =>
    `${String(d.getMonth() + 1).padStart(2, "0")}/${String(d.getDate()).padStart(2, "0")}/${d.getFullYear()}`);
  const preview = () => all(apps).find((n) => n.role === "image" && n.name.startsWith("Check 1001 to Northwind Traders"));
  await waitFor(() => (apps = readTree(home), !!preview()), START_MS, "the preview's image does not name the check written");
  expect(days.map((day) => `Check 1001 to Northwind Traders for $12.50, dated ${day}`)).toContain(preview()!.name);
  expect(preview()!.children ?? []).toEqual([]);
  expect(preview()!.text ?? "").toBe("");
  expect(all(apps).filter((n) => /\*\*12\.50|PAY TO THE/.test(`${n.name} ${n.text ?? ""}`))).toEqual([]);
  mkdirSync(WRITE_TREE_DIR, { recursive: true });
  writeFileSync(path.join(WRITE_TREE_DIR, "write-tree.txt"), treeText(apps));

  atspi(home, "act", "push button", "Print check", "press");

  try {
    await waitFor(() => pdfReadable(pdf) && !!named((apps = readTree(home)), "dialog", "Did check 1001 print correctly?"),
      START_MS, "printing did not end in the question whether the check printed");
  } finally {
    mkdirSync(OUT, { recursive: true });
    writeFileSync(path.join(OUT, "walk-question.json"), JSON.stringify(apps, null, 1));
  }
  // The question is a dialog named by its title and described by its text.
  expect(named(apps, "dialog", "Did check 1001 print correctly?")!.description).toBe(
    "$12.50 to Northwind Traders. Recording it adds it to the register and moves to the next check number.");
  atspi(home, "act", "push button", "Yes, record it", "press");

  const recorded = () => {
    if (!existsSync(stateFile(home))) return [];
    const doc = JSON.parse(readFileSync(stateFile(home), "utf8")) as { checks?: Array<{ no: string; payee: string; amountCents: number }> };
    return (doc.checks ?? []).map(({ no, payee, amountCents }) => ({ no, payee, amountCents }));
  };
  await waitFor(() => recorded().length > 0, START_MS, "the check was not recorded");
  expect(recorded()).toEqual([{ no: "1001", payee: "Northwind Traders", amountCents: 1250 }]);

  // What happened is said politely, in the form's status line.
  await waitFor(() => (apps = readTree(home), !!liveWith("Check 1001 recorded. Next check is 1002.")), START_MS,
    "the recording was not told in a live region");
  expect(liveWith("Check 1001 recorded. Next check is 1002.")).toMatchObject({ role: "status bar", attributes: { live: "polite" } });

  // The register is a table whose columns are named by their headers, the check in a row of it.
  // WebKit gives a tab no action: it is chosen as from the keyboard, the focus on it and Space.
  atspi(home, "key", "page tab", "Register", "0x20");
  const register = () => all(apps).find((n) => n.role === "table" && n.name === "Register");
  await waitFor(() => (apps = readTree(home), /Northwind Traders/.test(register() ? textOf(register()!) : "")), START_MS,
    "the register's table did not show the recorded check");
  expect(register()!.columns).toEqual(["No.", "Date", "Payee", "Memo", "Amount", "Status", "Actions"]);
  const row = [...walk(register()!)].find((n) => n.role === "table row" && textOf(n).includes("Northwind Traders"));
  expect(row?.children?.slice(0, 6).map(textOf)).toEqual(["1001", expect.stringMatching(/^\d\d\/\d\d\/\d{4}$/), "Northwind Traders", "", "$12.50", "Printed"]);
});
