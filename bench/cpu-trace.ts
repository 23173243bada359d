// The main thread's CPU time per event, read from Chromium's trace. On a machine shared with
// other work, the wall-clock time of an event includes the moments the thread waited for a core;
// its CPU time does not, so the two together tell the page's own cost from the machine's load.
import type { Page } from "@playwright/test";

/** The name of the user-timing measure each timed event is recorded under. */
export const EVENT_MEASURE = "bench-event";

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  tdur?: number;
  tid: number;
  cat?: string;
}

/** The work an event sets off on the main thread: its handlers and the style and layout after them. */
const WORK = new Set(["EventDispatch", "UpdateLayoutTree", "Layout"]);

/**
 * Runs `run`, which records each event as a `performance.measure(EVENT_MEASURE, …)`, under a
 * trace; gives each event's main-thread CPU time in ms, in order.
 */
export async function cpuPerEvent(page: Page, run: () => Promise<unknown>): Promise<number[]> {
  const cdp = await page.context().newCDPSession(page);
  const events: TraceEvent[] = [];
  cdp.on("Tracing.dataCollected", (e) => events.push(...(e.value as unknown as TraceEvent[])));
  const complete = new Promise<void>((ok) => cdp.once("Tracing.tracingComplete", () => ok()));
  await cdp.send("Tracing.start", { transferMode: "ReportEvents", traceConfig: { includedCategories: ["devtools.timeline", "blink.user_timing"] } });
  await run();
  await cdp.send("Tracing.end");
  await complete;
  await cdp.detach();

  const marks = events.filter((e) => e.name === EVENT_MEASURE && (e.ph === "b" || e.ph === "e")).sort((a, b) => a.ts - b.ts);
  const spans: Array<[number, number]> = [];
  for (let i = 0; i + 1 < marks.length; i += 2) spans.push([marks[i]!.ts, marks[i + 1]!.ts]);
  const tid = events.find((e) => e.name === "EventDispatch")?.tid;
  // Only outermost pieces of work count: a layout forced inside a handler is in the handler's time.
  const work = events.filter((e) => e.ph === "X" && e.tid === tid && WORK.has(e.name)).sort((a, b) => a.ts - b.ts);
  const outer: TraceEvent[] = [];
  for (const e of work) {
    const last = outer[outer.length - 1];
    if (last && e.ts < last.ts + (last.dur ?? 0)) continue;
    outer.push(e);
  }
  return spans.map(([from, to]) => outer.filter((e) => e.ts >= from && e.ts < to).reduce((sum, e) => sum + (e.tdur ?? 0), 0) / 1000);
}
