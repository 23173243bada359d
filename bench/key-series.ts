// CPU per keystroke of a whole browser or program: series of keys typed at 10 per second into a
// control, each against a baseline series of the same keys into an input nobody listens to, in
// the same document and the same run. The same series run in WebKitGTK (webkit.bench.ts, keys
// from xdotool through the X server) and in Chromium (scale.bench.ts and webkit.bench.ts, keys
// from Playwright), so the two engines' figures compare.
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { childrenNamed, processTree, threadCpuBetween, treeCpuMs, treeThreadCpuMs } from "./process-cpu";

export const KEYS = 60;
export const KEY_DELAY_MS = 100;

/** Key names as Playwright's keyboard takes them; `xdotoolKey` names them for xdotool. */
export type Key = string;

export interface Series {
  name: string;
  /** The tab to show first; none stays where the page is. */
  tab?: string;
  /** The control typed into; none is the baseline input nobody listens to. */
  selector?: string;
  keys: Key[];
}

/** `word` typed and erased again, over and over, until `n` keys. */
export function typedAndErased(word: string, n = KEYS): Key[] {
  const once = [...word].map((ch) => (ch === " " ? "Space" : ch === "." ? "Period" : ch));
  const cycle = [...once, ...once.map(() => "Backspace")];
  return Array.from({ length: n }, (_, i) => cycle[i % cycle.length]!);
}

export const xdotoolKey = (key: Key): string => ({ Space: "space", Period: "period", Backspace: "BackSpace" })[key] ?? key;

const TEXT = typedAndErased("harbor paper co");
const BASELINE: Series = { name: "baseline", tab: "write", keys: TEXT };

/** With 5,000 checks and images: the baseline before and after, around the write form's and an account's keystrokes. */
export const WRITE_SERIES: Series[] = [
  BASELINE,
  { name: "payee keystroke", tab: "write", selector: "#cPayee", keys: TEXT },
  { name: "amount keystroke", tab: "write", selector: "#cAmount", keys: typedAndErased("1234.56") },
  { name: "bound Accounts field keystroke", tab: "accounts", selector: '#tab-accounts [data-a="addr1"]', keys: TEXT },
  BASELINE,
];

/**
 * In the bare WebKitGTK window: what any input costs the engine, with no page around it; its
 * floors against the program's tell the page's share from the engine's.
 */
export const BARE_SERIES: Series[] = [{ name: "baseline", keys: TEXT }];

/** With 10,000 checks: the register's search, narrowed and widened. */
export const SEARCH_SERIES: Series[] = [
  BASELINE,
  { name: "register search keystroke", tab: "register", selector: "#regSearch", keys: typedAndErased("payee 42") },
  BASELINE,
];

/** The id the baseline input gets in the page. */
export const QUIET_ID = "benchQuiet";

/** Runs in the page (as source text): adds the baseline input, in view on every tab, with no listener. */
export const ADD_QUIET_INPUT = `{
  const quiet = document.createElement("input");
  quiet.id = ${JSON.stringify(QUIET_ID)};
  document.body.prepend(quiet);
}`;

export interface SeriesCpu {
  name: string;
  /** CPU of the whole tree over the series, in ms. */
  cpu: number;
  wall: number;
  threads: Array<[string, number]>;
  /** Typed key to the next frame drawn after it, per key, in ms (none for the idle stretch). */
  frames?: number[];
}

/**
 * Runs in the page (as source text): from then on, each key pressed anywhere in the page adds to
 * the page's list the wall-clock time (ms since the epoch) at which the first frame rendered after
 * it ends: requestAnimationFrame runs at the start of that frame, and a message posted from it is
 * answered once the frame's style, layout and paint are done. `TAKE_FRAMES` empties the list and
 * gives what it held. The key's own time is taken where it is sent (`typeKeys`): the event's
 * timeStamp in WebKitGTK comes from the X server's clock, and would hide the time a key waits
 * before the page gets it.
 */
export const ADD_FRAME_PROBE = `{
  window.benchKeyFrames = [];
  document.addEventListener("keydown", () => {
    const list = window.benchKeyFrames;
    const at = list.length;
    list.push(NaN);
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (list[at] = performance.timeOrigin + performance.now());
      channel.port2.postMessage(null);
    });
  }, true);
}`;
export const TAKE_FRAMES = "window.benchKeyFrames.splice(0)";

/**
 * Sends the keys at one every KEY_DELAY_MS (later when sending one takes longer), each by `send`;
 * gives the wall-clock time each was sent at.
 */
export async function typeKeys(keys: Key[], send: (key: Key) => Promise<void> | void): Promise<number[]> {
  const sent: number[] = [];
  let next = Date.now();
  for (const key of keys) {
    const wait = next - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    sent.push(Date.now());
    await send(key);
    next = sent.at(-1)! + KEY_DELAY_MS;
  }
  return sent;
}

/** Typed key to the end of the next frame, per key: the n-th frame time less the n-th key's send time. */
export const keyToFrame = (sent: number[], frames: Array<number | null>): number[] =>
  sent.flatMap((at, i) => (typeof frames[i] === "number" && Number.isFinite(frames[i]) ? [frames[i]! - at] : []));

/**
 * With BENCH_PERF set to a folder, each series is also sampled by perf, every process of the tree,
 * into <folder>/<engine> <series>.data, for `perf report -i` to tell where the time went.
 */
function perfRecording(root: number, label: string): (() => Promise<void>) | undefined {
  const folder = process.env.BENCH_PERF;
  if (!folder) return undefined;
  mkdirSync(folder, { recursive: true });
  const output = path.join(folder, `${label.replace(/[^\w.,-]+/g, " ").trim()}.data`);
  const perf = spawn("perf", ["record", "-q", "-e", "cpu-clock", "-F", "999", "-g", "-p", processTree(root).join(","), "-o", output], { stdio: "ignore" });
  return async () => {
    perf.kill("SIGINT");
    if (perf.exitCode === null && perf.signalCode === null) await new Promise((r) => perf.once("exit", r));
  };
}

/**
 * Reads the tree's CPU around `type`, which types the series and returns once its effects have
 * settled; `engine` names the recording BENCH_PERF asks for.
 */
export async function measureSeries(root: number, name: string, type: () => Promise<void>, engine = ""): Promise<SeriesCpu> {
  const stopPerf = perfRecording(root, `${engine} ${name}`);
  const threads0 = treeThreadCpuMs(root);
  const cpu0 = treeCpuMs(root);
  const wall0 = performance.now();
  await type();
  const wall = performance.now() - wall0;
  const cpu = treeCpuMs(root) - cpu0;
  const threads = threadCpuBetween(threads0, treeThreadCpuMs(root));
  await stopPerf?.();
  return { name, cpu, wall, threads };
}

/**
 * Waits until the tree has settled: its CPU over each of two windows in a row below a tenth of a
 * core (a blinking caret alone costs a twentieth in WebKitGTK here). A program still starting up
 * (its document converted, its first frames drawn) would otherwise count its start-up against the
 * idle stretch and the first baseline. Gives up after QUIET_LIMIT_MS and says so, so a figure
 * taken on a busy program is never silently mixed in.
 */
export async function untilQuiet(root: number, label: string): Promise<void> {
  const windowMs = 500;
  const started = performance.now();
  let quietWindows = 0;
  while (quietWindows < 2) {
    if (performance.now() - started > QUIET_LIMIT_MS) {
      console.log(`  (${label}: the process tree never settled in ${QUIET_LIMIT_MS / 1000} s; measured anyway)`);
      return;
    }
    const before = treeCpuMs(root);
    await new Promise((r) => setTimeout(r, windowMs));
    quietWindows = treeCpuMs(root) - before < windowMs / 10 ? quietWindows + 1 : 0;
  }
}
const QUIET_LIMIT_MS = 30_000;

/** The name of the stretch as long as a series with no keys at all: what the program costs doing nothing. */
export const IDLE = "idle, no keys";
/** Not keystrokes: figures of their own, per key's time, not less the baseline. */
const FLOORS = new Set(["baseline", IDLE]);

/** Waits as long as a series of keys takes to type, typing nothing. */
export const idleStretch = (): Promise<void> => new Promise((r) => setTimeout(r, KEYS * KEY_DELAY_MS + 300));

/**
 * Per keystroke above the baseline (the mean of the baselines measured around the series), in
 * ms; the baseline and the idle stretch as they are, per key's time.
 */
export function perKeyAboveBaseline(results: SeriesCpu[]): Map<string, number> {
  const baselines = results.filter((r) => r.name === "baseline").map((r) => r.cpu);
  const baseline = baselines.reduce((a, b) => a + b, 0) / baselines.length;
  const out = new Map<string, number>();
  for (const r of results) if (r.name === IDLE) out.set(IDLE, r.cpu / KEYS);
  out.set("baseline", baseline / KEYS);
  for (const r of results) if (!FLOORS.has(r.name)) out.set(r.name, (r.cpu - baseline) / KEYS);
  return out;
}

export const isFloor = (name: string): boolean => FLOORS.has(name);

/** Where the CPU of a floor went, thread by thread, per key's time. */
export function floorThreadLines(series: SeriesCpu, top = 8): string {
  return series.threads.slice(0, top).map(([thread, ms]) => `${thread} ${(ms / KEYS).toFixed(1)}`).join(", ");
}

/** Where the CPU went over one series, thread by thread, above the same threads in the baseline. */
export function threadLines(series: SeriesCpu, baseline: SeriesCpu, top = 8): string {
  const base = new Map(baseline.threads);
  return series.threads
    .map(([thread, ms]): [string, number] => [thread, (ms - (base.get(thread) ?? 0)) / KEYS])
    .sort((a, b) => b[1] - a[1])
    .slice(0, top)
    .map(([thread, ms]) => `${thread} ${ms.toFixed(1)}`)
    .join(", ");
}

/** Chromium's browser process, started by this test worker: the root of its process tree. */
export function chromiumRoot(): number {
  const found = childrenNamed(process.pid, /^(chromium|chrome|headless_shell)/);
  if (found.length !== 1) throw new Error(`expected one Chromium started by this worker, found ${found.length}`);
  return found[0]!;
}

const settle = (page: Page) =>
  page.evaluate(
    () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)))),
  );

/** Runs the series in Chromium on a page already open on the document; CPU of Chromium's whole tree. */
export async function chromiumSeries(page: Page, series: Series[]): Promise<SeriesCpu[]> {
  const root = chromiumRoot();
  await page.evaluate(ADD_QUIET_INPUT);
  await page.evaluate(ADD_FRAME_PROBE);
  const out: SeriesCpu[] = [];
  for (const [i, s] of series.entries()) {
    if (s.tab) await page.locator(`.tabs [data-tab="${s.tab}"]`).click();
    await page.locator(s.selector ?? `#${QUIET_ID}`).focus();
    await settle(page);
    await untilQuiet(root, `Chromium ${s.name}`);
    if (i === 0) out.push(await measureSeries(root, IDLE, idleStretch, "Chromium"));
    await page.evaluate(TAKE_FRAMES);
    let sent: number[] = [];
    const measured = await measureSeries(root, s.name, async () => {
      sent = await typeKeys(s.keys, (key) => page.keyboard.press(key));
      await settle(page);
    }, "Chromium");
    measured.frames = keyToFrame(sent, (await page.evaluate(TAKE_FRAMES)) as number[]);
    out.push(measured);
  }
  return out;
}
