import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addFace } from "./micr";
import { checksJobName, printSheet } from "./print";

// The print path through a seam: a print root and a window whose print() behaves like one of
// the engines we meet (afterprint inside print(), afterprint later, or no afterprint at all).
class FakeRoot {
  children: unknown[] = [];
  replaceChildren(...nodes: unknown[]) {
    for (const n of this.children) (n as { parentNode: unknown }).parentNode = null;
    this.children = nodes;
    for (const n of nodes) (n as { parentNode: unknown }).parentNode = this;
  }
}

type PrintBehaviour = "afterprint-inside" | "afterprint-later" | "no-afterprint" | "afterprint-twice";

let root: FakeRoot;
let events: EventTarget;
let log: string[];

function install(behaviour: PrintBehaviour, fontsReady: Promise<unknown> = Promise.resolve(), host = false) {
  root = new FakeRoot();
  events = new EventTarget();
  log = [];
  const fire = () => events.dispatchEvent(new Event("afterprint"));
  vi.stubGlobal("document", { getElementById: (id: string) => (id === "print-root" ? root : null), fonts: { ready: fontsReady, add: () => log.push("face added") } });
  // The desktop program answers a command on a later turn, as a message reply comes.
  const postMessage = (message: unknown) =>
    new Promise((resolve) => setTimeout(() => {
      log.push(`told ${JSON.stringify(message)}`);
      resolve(null);
    }, 5));
  vi.stubGlobal("window", {
    ...(host ? { webkit: { messageHandlers: { pennaloft: { postMessage } } } } : {}),
    addEventListener: events.addEventListener.bind(events),
    removeEventListener: events.removeEventListener.bind(events),
    setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms),
    print: () => {
      log.push(`print with ${root.children.length} sheet(s)`);
      if (behaviour === "afterprint-inside") fire();
      if (behaviour === "afterprint-later") setTimeout(fire, 100);
      if (behaviour === "afterprint-twice") setTimeout(() => { fire(); fire(); }, 50);
      log.push("print returned");
    },
  });
}

function sheet(name: string) {
  return { name, parentNode: null as unknown };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("printSheet", () => {
  it.each<PrintBehaviour>(["afterprint-inside", "afterprint-later", "no-afterprint", "afterprint-twice"])(
    "runs the next step once, after print() returned, and empties the root (%s)",
    async (behaviour) => {
      install(behaviour);
      printSheet(sheet("check") as never, "check-1001", () => log.push(`after, root holds ${root.children.length}`));
      expect(root.children).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(2000);
      expect(log).toEqual(["print with 1 sheet(s)", "print returned", "after, root holds 0"]);
    },
  );

  it.each(["loads", "fails"])("holds the print until a face being added is in place, and prints when it %s", async (end) => {
    install("no-afterprint");
    let settle!: { resolve: () => void; reject: (e: Error) => void };
    vi.stubGlobal("FontFace", class {
      load() {
        return new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
      }
    });
    const adding = addFace("MICR", "data:font/ttf;base64,AAAA").catch(() => false);
    printSheet(sheet("check") as never, "check-1001", () => log.push("after"));
    await vi.advanceTimersByTimeAsync(1000);
    expect(log).toEqual([]);
    if (end === "loads") settle.resolve();
    else settle.reject(new Error("bad font"));
    await adding;
    await vi.advanceTimersByTimeAsync(1000);
    expect(log).toEqual([...(end === "loads" ? ["face added"] : []), "print with 1 sheet(s)", "print returned", "after"]);
  });

  it("waits for the fonts, and prints anyway when they fail", async () => {
    let fail!: (e: Error) => void;
    install("no-afterprint", new Promise((_, reject) => (fail = reject)));
    printSheet(sheet("check") as never, "check-1001", () => log.push("after"));
    await vi.advanceTimersByTimeAsync(1000);
    expect(log).toEqual([]);
    fail(new Error("font failed"));
    await vi.advanceTimersByTimeAsync(1000);
    expect(log).toEqual(["print with 1 sheet(s)", "print returned", "after"]);
  });

  it("works without a next step", async () => {
    install("afterprint-later");
    printSheet(sheet("record") as never, "check-1001");
    await vi.advanceTimersByTimeAsync(1000);
    expect(root.children).toHaveLength(0);
  });

  it("does not take away a sheet that a later print put into the root", async () => {
    install("no-afterprint");
    const first = sheet("first");
    const second = sheet("second");
    printSheet(first as never, "check-1001");
    await vi.advanceTimersByTimeAsync(10);
    printSheet(second as never, "check-1002");
    await vi.advanceTimersByTimeAsync(395); // the first print's fallback timer fires here
    expect(root.children).toEqual([second]);
    await vi.advanceTimersByTimeAsync(100);
    expect(root.children).toEqual([]);
  });

  it("tells the desktop program the print's title and prints once it has the answer", async () => {
    install("afterprint-inside", Promise.resolve(), true);
    printSheet(sheet("check") as never, "check-1001");
    await vi.advanceTimersByTimeAsync(1000);
    expect(log).toEqual(['told {"cmd":"print_title","args":{"title":"check-1001"}}', "print with 1 sheet(s)", "print returned"]);
  });
});

describe("checksJobName", () => {
  it.each<[string[], string]>([
    [["1001"], "check-1001"],
    [["1001", "1002", "1003"], "checks-1001-1003"],
    // A run of two is named by both its ends as well.
    [["0042", "0043"], "checks-0042-0043"],
  ])("%j is %s", (numbers, name) => {
    expect(checksJobName(numbers)).toBe(name);
  });
});
