// Figures in the real program, WebKitGTK, under Xvfb: start-up (exec → first paint and exec →
// interactive) and the memory of the whole process tree against a bare WebKitGTK window that loads
// a tiny page; CPU per typed key of the whole process tree against Chromium's; keystrokes with the first-run document and with 5,000 checks and about 1 MB of
// images; the register at 1,000 / 5,000 / 10,000 checks. The test build runs a script after the
// first load and writes the page's console to its standard error, where the figures are read.
// Run by bench/webkit.bench.sh, which builds what this needs. It asserts nothing about time.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { ACCEPTED_PREFS, docWith, openApp, test } from "../tests/e2e/fixtures";
import { appEnvironment, ended, freshHome, repoRoot, startWindowManager, testProgram, windowTitled } from "../tests/e2e/app/harness";
import { ACCOUNT, checks, noisePng } from "./documents";
import { median, ms, quantile, report } from "./figures";
import { ADD_FRAME_PROBE, ADD_QUIET_INPUT, BARE_SERIES, chromiumSeries, floorThreadLines, IDLE, idleStretch, isFloor, keyToFrame, KEYS, measureSeries, perKeyAboveBaseline, QUIET_ID, SEARCH_SERIES, TAKE_FRAMES, threadLines, typeKeys, untilQuiet, WRITE_SERIES, xdotoolKey, type Series, type SeriesCpu } from "./key-series";
import { loadAverage, treePss } from "./process-cpu";

const bareProgram = path.join(repoRoot, "build/bench/bare-webview");
const RUNS = Number(process.env.BENCH_RUNS ?? 10);
const EVENTS = 200;

interface Started {
  process: ChildProcess;
  /** Wall-clock time just before exec, in the page's time base (ms since the epoch). */
  execAt: number;
  /** The next figure the page's script writes, in order. */
  next(): Promise<Record<string, unknown>>;
  stop(): Promise<void>;
}

/** How a program is told to render: options on its command line and variables in its environment. */
interface Rendering {
  name: string;
  args: string[];
  env: Record<string, string>;
  /** Another build of the program (BENCH_BEFORE), measured in the same run as this one. */
  program?: string;
}

function start(program: string, home: string, script: string, rendering?: Rendering): Started {
  const scriptFile = path.join(home, "bench.js");
  writeFileSync(scriptFile, script);
  const execAt = Date.now();
  const child = spawn(program, [`--run-after-load=${scriptFile}`, "--print-console", ...(rendering?.args ?? [])], {
    env: { ...appEnvironment(home), ...rendering?.env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  const figures: Record<string, unknown>[] = [];
  const waiting: ((figure: Record<string, unknown>) => void)[] = [];
  let rest = "";
  child.stderr!.setEncoding("utf8").on("data", (chunk: string) => {
    rest += chunk;
    const lines = rest.split("\n");
    rest = lines.pop()!;
    for (const line of lines) {
      const found = /BENCH (\{.*\})/.exec(line);
      if (!found) continue;
      const figure = JSON.parse(found[1]!) as Record<string, unknown>;
      const waiter = waiting.shift();
      if (waiter) waiter(figure);
      else figures.push(figure);
    }
  });
  return {
    process: child,
    execAt,
    next: () =>
      new Promise((resolve, reject) => {
        const figure = figures.shift();
        if (figure) return resolve(figure);
        const limit = setTimeout(() => reject(new Error(`${path.basename(program)} wrote no figure in 3 minutes`)), 180_000);
        const ended = (code: number | null) => reject(new Error(`${path.basename(program)} ended (${code}) before its figures`));
        waiting.push((f) => {
          clearTimeout(limit);
          child.off("exit", ended);
          resolve(f);
        });
        child.once("exit", ended);
      }),
    stop: async () => {
      if (child.exitCode !== null) return;
      child.kill();
      await new Promise((r) => child.once("exit", r));
    },
  };
}

/** The page's side of the start-up figure: interactive when `ready` holds, then its first paint. */
const startupScript = (ready: string) => `(async () => {
  const tick = () => new Promise((r) => setTimeout(r, 1));
  while (!(${ready})) await tick();
  const interactive = performance.now();
  let paint;
  while (!(paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint"))) await tick();
  await document.fonts.ready;
  console.log("BENCH " + JSON.stringify({ origin: performance.timeOrigin, paint: paint.startTime, interactive }));
})();`;

// WebKit paints its first frame under Xvfb only in a window a window manager has mapped.
let manager: ChildProcess | undefined;
test.beforeAll(async () => {
  manager = await startWindowManager(freshHome());
});
test.afterAll(async () => {
  await ended(manager);
});

test("start-up and memory: Pennaloft against a bare WebKitGTK window", async () => {
  test.setTimeout(30 * 60_000);
  const programs = [
    { name: "bare WebKitGTK window", program: bareProgram, ready: `document.getElementById("field")`, home: freshHome() },
    // The first-run document: nothing stored, so the terms are open over the frame.
    { name: "Pennaloft, first run", program: testProgram, ready: `document.querySelector("#acctSelect option")`, home: freshHome() },
  ];
  const figures = new Map(programs.map((p) => [p.name, { paint: [] as number[], interactive: [] as number[], pss: [] as number[], processes: 0 }]));
  // One run of each first, not counted: it creates the profile a user's later starts find.
  for (let run = -1; run < RUNS; run++) {
    for (const { name, program, ready, home } of programs) {
      const started = start(program, home, startupScript(ready));
      try {
        const figure = (await started.next()) as { origin: number; paint: number; interactive: number };
        if (run < 0) continue;
        const into = figures.get(name)!;
        into.paint.push(figure.origin + figure.paint - started.execAt);
        into.interactive.push(figure.origin + figure.interactive - started.execAt);
        const pss = treePss(started.process.pid!);
        into.pss.push(pss.mb);
        into.processes = pss.processes;
      } finally {
        await started.stop();
      }
    }
  }
  const floor = figures.get(programs[0]!.name)!;
  for (const [name, f] of figures) {
    console.log(
      `[${name}] exec → first paint ${ms(median(f.paint))} (${(median(f.paint) / median(floor.paint)).toFixed(2)}x), ` +
        `exec → interactive ${ms(median(f.interactive))} (${(median(f.interactive) / median(floor.interactive)).toFixed(2)}x), ` +
        `PSS ${median(f.pss).toFixed(1)} MB in ${f.processes} processes (${(median(f.pss) / median(floor.pss)).toFixed(2)}x); medians of ${f.paint.length}`,
    );
  }
});

/**
 * Start of each in-page script: waits for the page to be drawn and visible, then adds `idle`, an
 * input that only echoes its value, whose events are the floor the page's events are measured
 * against; `idleFloor()` gives 30 per-event times of it, each with its layout.
 */
const READY_WITH_IDLE_INPUT = `  const tick = () => new Promise((r) => setTimeout(r, 1));
  while (!document.querySelector("#acctSelect option") || document.visibilityState !== "visible") await tick();
  await document.fonts.ready;
  const idle = document.createElement("input");
  const echo = document.createElement("span");
  idle.addEventListener("input", () => (echo.textContent = idle.value));
  document.body.prepend(idle, echo);
  // WebKit's clock ticks in whole milliseconds: the floor is timed over batches of ten events.
  const idleFloor = () => {
    const out = [];
    for (let b = 0; b < 30; b++) {
      const t = performance.now();
      for (let i = 0; i < 10; i++) {
        idle.value = "Value " + b + "-" + i;
        idle.dispatchEvent(new Event("input", { bubbles: true }));
        void document.body.offsetHeight;
      }
      out.push((performance.now() - t) / 10);
    }
    return out;
  };`;

/** Runs in the page: per-event times of input events, the floor being an input that only echoes its value. */
const KEYSTROKE_SCRIPT = `(async () => {
${READY_WITH_IDLE_INPUT}
  const times = (element, n) => {
    const handler = [], withLayout = [];
    const budget = performance.now() + 60000;
    for (let i = 0; i < n && performance.now() < budget; i++) {
      const t0 = performance.now();
      element.value = "Value " + i;
      element.dispatchEvent(new Event("input", { bubbles: true }));
      const t1 = performance.now();
      void document.body.offsetHeight;
      handler.push(t1 - t0);
      withLayout.push(performance.now() - t0);
    }
    return { handler, withLayout };
  };
  const floor = idleFloor();
  const payee = times(document.getElementById("cPayee"), ${EVENTS});
  document.querySelector('.tabs [data-tab="accounts"]').click();
  const bound = times(document.querySelector('#tab-accounts [data-a="addr1"]'), ${EVENTS});
  document.querySelector('.tabs [data-tab="write"]').click();
  console.log("BENCH " + JSON.stringify({ floor, payee, bound }));
  // Then real keys, typed into the memo at 10 per second by the benchmark.
  const delays = [];
  document.addEventListener("input", (e) => delays.push(performance.now() - e.timeStamp));
  document.getElementById("cMemo").focus();
  console.log("BENCH " + JSON.stringify({ typing: true }));
  while (delays.length < 40) await tick();
  console.log("BENCH " + JSON.stringify({ delays }));
})();`;

test("keystrokes in WebKitGTK with the first-run document and with 5,000 checks and 1 MB of images", async () => {
  test.setTimeout(15 * 60_000);
  const logo = noisePng(560);
  const signature = noisePng(120);
  const big = docWith([{ ...ACCOUNT, logo, signature, printSig: true }], { checks: checks(5000), prefs: ACCEPTED_PREFS });
  console.log(`images: ${((logo.length + signature.length) / 1e6).toFixed(2)} MB of data URLs; document ${(JSON.stringify(big).length / 1e6).toFixed(2)} MB`);
  for (const [name, doc] of [["first-run document", docWith([ACCOUNT], { prefs: ACCEPTED_PREFS })], ["5,000 checks + images", big]] as const) {
    const started = start(testProgram, freshHome(doc), KEYSTROKE_SCRIPT);
    try {
      const { floor, payee, bound } = (await started.next()) as { floor: number[] } & Record<"payee" | "bound", { handler: number[]; withLayout: number[] }>;
      const floorP50 = median(floor) || 0.001;
      console.log(`[${name}] unbound input (floor), per event over batches of ten: p50 ${ms(floorP50)}`);
      report(`[${name}] payee keystroke, handler`, payee.handler, floorP50);
      report(`[${name}] payee keystroke, handler + layout`, payee.withLayout, floorP50);
      report(`[${name}] bound field keystroke, handler`, bound.handler, floorP50);
      report(`[${name}] bound field keystroke, handler + layout`, bound.withLayout, floorP50);
      await started.next();
      const window = await windowTitled("Pennaloft");
      execFileSync("xdotool", ["windowactivate", "--sync", window]);
      execFileSync("xdotool", ["type", "--delay", "100", "x".repeat(40)]);
      const { delays } = (await started.next()) as { delays: number[] };
      report(`[${name}] typed key to handled, 10 keys per second`, delays, floorP50);
    } finally {
      await started.stop();
    }
  }
});

/** Runs in the page: the register shown from another tab, and search keystrokes, each with its layout. */
const REGISTER_SCRIPT = `(async () => {
${READY_WITH_IDLE_INPUT}
  const floor = idleFloor();
  const register = document.querySelector('.tabs [data-tab="register"]');
  const write = document.querySelector('.tabs [data-tab="write"]');
  const render = [];
  for (let i = 0; i < 9; i++) {
    write.click();
    void document.body.offsetHeight;
    const t = performance.now();
    register.click();
    void document.body.offsetHeight;
    render.push(performance.now() - t);
  }
  const box = document.getElementById("regSearch");
  const search = [];
  const words = ["P", "Pa", "Pay", "Paye", "Payee", "Payee ", "Payee 4", "Payee 42", "Payee 4", "Payee ", ""];
  for (let i = 0; i < 5; i++) for (const word of words) {
    const t = performance.now();
    box.value = word;
    box.dispatchEvent(new Event("input", { bubbles: true }));
    void document.body.offsetHeight;
    search.push(performance.now() - t);
  }
  console.log("BENCH " + JSON.stringify({ floor, render, search }));
})();`;

test("register render and search in WebKitGTK at 1,000 / 5,000 / 10,000 checks", async () => {
  test.setTimeout(15 * 60_000);
  for (const count of [1000, 5000, 10000]) {
    const started = start(testProgram, freshHome(docWith([ACCOUNT], { checks: checks(count), prefs: ACCEPTED_PREFS })), REGISTER_SCRIPT);
    try {
      const { floor, render, search } = (await started.next()) as Record<string, number[]>;
      const floorP50 = median(floor!) || 0.001;
      report(`[${count} checks] register shown`, render!, floorP50);
      report(`[${count} checks] register search keystroke`, search!, floorP50);
    } finally {
      await started.stop();
    }
  }
});

/**
 * Runs in the page: for each series, shows its tab, focuses its control, lets the page settle and
 * says so; then counts the typed keys and, once they are all handled and painted, says so again.
 */
const seriesScript = (series: Series[], ready: string) => `(async () => {
  const tick = () => new Promise((r) => setTimeout(r, 1));
  while (!(${ready}) || document.visibilityState !== "visible") await tick();
  await document.fonts.ready;
  ${ADD_QUIET_INPUT}
  ${ADD_FRAME_PROBE}
  const settle = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300))));
  for (const s of ${JSON.stringify(series.map(({ tab, selector, keys }) => ({ tab, selector: selector ?? `#${QUIET_ID}`, keys: keys.length })))}) {
    if (s.tab) document.querySelector('.tabs [data-tab="' + s.tab + '"]').click();
    const el = document.querySelector(s.selector);
    el.focus();
    await settle();
    let seen = 0;
    const count = () => seen++;
    el.addEventListener("keyup", count);
    ${TAKE_FRAMES};
    console.log("BENCH " + JSON.stringify({ ready: s.selector }));
    while (seen < s.keys) await tick();
    el.removeEventListener("keyup", count);
    await settle();
    console.log("BENCH " + JSON.stringify({ done: s.selector, frames: ${TAKE_FRAMES} }));
  }
})();`;

/** The series in the real program: keys from xdotool through the X server, CPU of the program's whole tree. */
async function webkitSeries(doc: object | undefined, series: Series[], rendering: Rendering, bare = false): Promise<SeriesCpu[]> {
  const script = seriesScript(series, bare ? `document.getElementById("field")` : `document.querySelector("#acctSelect option")`);
  const started = start(bare ? bareProgram : (rendering.program ?? testProgram), freshHome(doc), script, rendering);
  try {
    const window = await windowTitled(bare ? "Bare WebKitGTK" : "Pennaloft");
    execFileSync("xdotool", ["windowactivate", "--sync", window]);
    const out: SeriesCpu[] = [];
    for (const [i, s] of series.entries()) {
      await started.next();
      await untilQuiet(started.process.pid!, `WebKitGTK ${rendering.name} ${s.name}`);
      if (i === 0) out.push(await measureSeries(started.process.pid!, IDLE, idleStretch, `WebKitGTK ${rendering.name}`));
      let frames: number[] = [];
      const measured = await measureSeries(started.process.pid!, s.name, async () => {
        const sent = await typeKeys(s.keys, (key) => void execFileSync("xdotool", ["key", xdotoolKey(key)]));
        frames = keyToFrame(sent, ((await started.next()) as { frames: number[] }).frames);
      }, `WebKitGTK ${rendering.name}`);
      out.push({ ...measured, frames });
    }
    return out;
  } finally {
    await started.stop();
  }
}

/**
 * The program's renderings: its own (hardware acceleration off where there is no GPU,
 * src/lib/gtk/rendering.cpp) and WebKit's default, which the program leaves alone when the
 * environment names a compositing mode. BENCH_RENDERINGS adds others, each the program's choice
 * with variables of its own, as "name:VAR=value,VAR=value;name:...".
 */
const OWN_RENDERINGS: Rendering[] = [
  { name: "engine's rendering", args: [], env: { WEBKIT_FORCE_COMPOSITING_MODE: "1" } },
  { name: "software rendering", args: [], env: {} },
];
// Builds before the program chose its rendering itself: WebKit's by default, software on request.
const EARLIER_RENDERINGS: Rendering[] = [
  { name: "engine's rendering", args: [], env: {} },
  { name: "software rendering", args: ["--software-rendering"], env: {} },
];
const BEFORE = process.env.BENCH_BEFORE;
const RENDERINGS: Rendering[] = [
  // BENCH_BEFORE=<an earlier build's pennaloft-test>: that build first, both ways, for figures
  // before and after a change from one run on one machine.
  ...(BEFORE ? EARLIER_RENDERINGS.map((r) => ({ ...r, name: `before, ${r.name}`, program: BEFORE })) : []),
  ...OWN_RENDERINGS,
  ...(process.env.BENCH_RENDERINGS ?? "")
    .split(";")
    .filter((entry) => entry.includes(":"))
    .map((entry): Rendering => {
      const [name, variables] = entry.split(/:(.*)/s) as [string, string];
      const env = Object.fromEntries(variables.split(",").filter(Boolean).map((v) => v.split(/=(.*)/s).slice(0, 2) as [string, string]));
      return { name, args: [], env };
    }),
];

const p95 = (xs: number[] | undefined): string => (xs && xs.length ? `${quantile(xs, 0.95).toFixed(0)}` : "-");

test("CPU per typed key of the whole process tree, WebKitGTK against Chromium, 5,000 checks + images and 10,000 checks", async ({ page }) => {
  test.setTimeout((20 + 8 * RENDERINGS.length) * 60_000);
  const withImages = { ...ACCOUNT, logo: noisePng(560), signature: noisePng(120), printSig: true };
  const runs = [
    { doc: docWith([withImages], { checks: checks(5000), prefs: ACCEPTED_PREFS }), series: WRITE_SERIES, what: "5,000 checks + images" },
    { doc: docWith([ACCOUNT], { checks: checks(10000), prefs: ACCEPTED_PREFS }), series: SEARCH_SERIES, what: "10,000 checks" },
  ];
  console.log(
    `CPU per key: ${KEYS} keys at 10 per second per series, utime + stime of every process in the tree, less the baseline (keys into an input nobody listens to); ` +
      `key → frame: p95 of each key's sending to the end of the first frame the page rendered after it`,
  );
  // The engine's own floor under this display: the bare window, an input and nothing else, in each rendering.
  for (const rendering of RENDERINGS.filter((r) => !r.program)) {
    const results = await webkitSeries(undefined, BARE_SERIES, rendering, true);
    const bare = perKeyAboveBaseline(results);
    const frames = results.find((r) => r.name === "baseline")?.frames;
    for (const [name, ms] of bare) console.log(`[bare WebKitGTK window, ${rendering.name}] ${name}: ${ms.toFixed(1)} ms${name === "baseline" ? `, key → frame p95 ${p95(frames)} ms` : ""} (load ${loadAverage()})`);
  }
  for (const { doc, series, what } of runs) {
    // Renderings and engines in turns, so a change of the machine's load falls on all of them.
    const measured: Array<{ name: string; results: SeriesCpu[]; load: string }> = [];
    for (const rendering of RENDERINGS) {
      const results = await webkitSeries(doc, series, rendering);
      measured.push({ name: `Pennaloft, ${rendering.name}`, results, load: loadAverage() });
    }
    await openApp(page, { doc });
    measured.push({ name: "Chromium", results: await chromiumSeries(page, series), load: loadAverage() });
    const chromium = perKeyAboveBaseline(measured.at(-1)!.results);
    const perKey = measured.map((m) => perKeyAboveBaseline(m.results));
    for (const name of chromium.keys()) {
      const theirs = chromium.get(name)!;
      const cpu = measured
        .map((m, i) => {
          const ms = perKey[i]!.get(name)!;
          return `${m.name} ${ms.toFixed(1)} ms` + (m.name === "Chromium" || isFloor(name) ? "" : ` (${(ms / Math.max(theirs, 0.1)).toFixed(1)}x)`);
        })
        .join(", ");
      const frames = name === IDLE ? "" : `; key → frame p95 ${measured.map((m) => p95(m.results.find((r) => r.name === name)?.frames)).join(" / ")} ms`;
      console.log(`[${what}] ${name}: ${cpu}${frames} (load ${measured.map((m) => m.load.split(" ")[0]).join(" / ")})`);
    }
    for (const m of measured) {
      const baseline = m.results.find((r) => r.name === "baseline")!;
      for (const s of m.results) {
        if (isFloor(s.name)) console.log(`  ${m.name} ${s.name}, ms per key's time by thread: ${floorThreadLines(s)}`);
        else console.log(`  ${m.name} ${s.name}, ms per key by thread above the baseline's: ${threadLines(s, baseline)}`);
      }
    }
  }
});
