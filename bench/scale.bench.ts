// Figures at the size a business reaches after years of checks: keystrokes with 5,000 checks and
// about 1 MB of images against the first-run document, keys sent at 10 per second, and the
// register's render and search at 1,000 / 5,000 / 10,000 checks, and the CPU per typed key of
// Chromium's whole process tree (bench/key-series.ts; webkit.bench.ts sets it beside WebKitGTK's).
// Each figure is printed with a ratio against an unbound input measured in the same page; keystrokes and searches also with
// the main thread's CPU time per event (bench/cpu-trace.ts), which a busy machine does not
// inflate as it does wall-clock times. Set PENNALOFT_DIST to run another
// build of the page (for example the build before a change) for comparison.
import type { Page } from "@playwright/test";
import { test, openApp, docWith } from "../tests/e2e/fixtures";
import { cpuPerEvent, EVENT_MEASURE } from "./cpu-trace";
import { ACCOUNT, checks, noisePng } from "./documents";
import { median, ms, report } from "./figures";
import { chromiumSeries, floorThreadLines, isFloor, KEYS, perKeyAboveBaseline, SEARCH_SERIES, threadLines, WRITE_SERIES } from "./key-series";
import { loadAverage } from "./process-cpu";

/**
 * The floor: an input that only echoes its value into one visible line of text, so each event
 * costs a handler and a small relayout of this page, and nothing of the document.
 */
async function addIdleInput(page: Page): Promise<void> {
  await page.evaluate(() => {
    const idle = document.createElement("input");
    idle.id = "benchIdle";
    const echo = document.createElement("span");
    idle.addEventListener("input", () => (echo.textContent = idle.value));
    document.body.prepend(idle, echo);
  });
}

/** Per-event time of the floor, timed over batches of ten so the timer's resolution does not hide it. */
async function floorTime(page: Page): Promise<number> {
  const batches = await page.evaluate(() => {
    const el = document.querySelector("#benchIdle") as HTMLInputElement;
    const out: number[] = [];
    for (let b = 0; b < 30; b++) {
      const t = performance.now();
      for (let i = 0; i < 10; i++) {
        el.value = `Value ${b}-${i}`;
        el.dispatchEvent(new Event("input", { bubbles: true }));
        void document.body.offsetHeight;
      }
      out.push((performance.now() - t) / 10);
    }
    return out;
  });
  return median(batches) || 0.001;
}

/** Per-event time of `events` input events on a control: the handlers, and the handlers plus the layout after them. */
async function inputTimes(page: Page, selector: string, events: number): Promise<{ handler: number[]; withLayout: number[] }> {
  return page.evaluate(
    ([sel, n, measure]) => {
      const el = document.querySelector(sel as string) as HTMLInputElement;
      const handler: number[] = [];
      const withLayout: number[] = [];
      // A slow build stops early rather than running for minutes; the count is printed.
      const budget = performance.now() + 20_000;
      for (let i = 0; i < (n as number) && performance.now() < budget; i++) {
        const t0 = performance.now();
        el.value = `Value ${i}`;
        el.dispatchEvent(new Event("input", { bubbles: true }));
        const t1 = performance.now();
        void document.body.offsetHeight;
        const t2 = performance.now();
        performance.measure(measure as string, { start: t0, end: t2 });
        handler.push(t1 - t0);
        withLayout.push(t2 - t0);
      }
      return { handler, withLayout };
    },
    [selector, events, EVENT_MEASURE] as const,
  );
}

/**
 * Input events on a control as `inputTimes` sends them: wall-clock times, then as many again
 * under a trace for the main thread's CPU time (tracing slows the page, so not both at once).
 */
async function inputFigures(page: Page, selector: string, events: number): Promise<{ handler: number[]; withLayout: number[]; cpu: number[] }> {
  const times = await inputTimes(page, selector, events);
  const cpu = await cpuPerEvent(page, () => inputTimes(page, selector, events));
  return { ...times, cpu };
}

/** Keys typed at 10 per second: the time from each key's event to the end of its input handling. */
async function typedDelays(page: Page, selector: string, keys: number): Promise<number[]> {
  await page.evaluate(() => {
    const w = window as unknown as { __delays: number[] };
    w.__delays = [];
    // Added after the page's own listener, so it runs once the page has handled the key.
    document.addEventListener("input", (e) => w.__delays.push(performance.now() - e.timeStamp));
  });
  await page.locator(selector).click();
  await page.keyboard.type("x".repeat(keys), { delay: 100 });
  await page.waitForFunction((n) => (window as unknown as { __delays: number[] }).__delays.length >= n, keys);
  return page.evaluate(() => (window as unknown as { __delays: number[] }).__delays);
}

const EVENTS = 200;

test("keystrokes with the first-run document and with 5,000 checks and 1 MB of images", async ({ page }) => {
  const logo = noisePng(560);
  const signature = noisePng(120);
  const big = docWith([{ ...ACCOUNT, logo, signature, printSig: true }], { checks: checks(5000) });
  console.log(`images: ${((logo.length + signature.length) / 1e6).toFixed(2)} MB of data URLs; document ${(JSON.stringify(big).length / 1e6).toFixed(2)} MB`);
  for (const [name, doc] of [["first-run document", docWith([ACCOUNT])], ["5,000 checks + images", big]] as const) {
    await openApp(page, { accept: true, doc });
    await addIdleInput(page);
    const floorP50 = await floorTime(page);
    console.log(`[${name}] unbound input (floor): p50 ${ms(floorP50)}`);
    const payee = await inputFigures(page, "#cPayee", EVENTS);
    report(`[${name}] payee keystroke, handler`, payee.handler, floorP50);
    report(`[${name}] payee keystroke, handler + layout`, payee.withLayout, floorP50);
    report(`[${name}] payee keystroke, main-thread CPU`, payee.cpu, floorP50);
    await page.locator('.tabs [data-tab="accounts"]').click();
    const bound = await inputFigures(page, '#tab-accounts [data-a="addr1"]', EVENTS);
    report(`[${name}] bound field keystroke, handler`, bound.handler, floorP50);
    report(`[${name}] bound field keystroke, handler + layout`, bound.withLayout, floorP50);
    report(`[${name}] bound field keystroke, main-thread CPU`, bound.cpu, floorP50);
    await page.locator('.tabs [data-tab="write"]').click();
    report(`[${name}] typed key to handled, 10 keys per second`, await typedDelays(page, "#cMemo", 40), floorP50);
  }
});

/** A search typed, narrowed, widened and cleared, five times: the time of each keystroke with its layout. */
async function searchTimes(page: Page): Promise<number[]> {
  return page.evaluate((measure) => {
    const box = document.querySelector("#regSearch") as HTMLInputElement;
    const out: number[] = [];
    const budget = performance.now() + 20_000;
    const words = ["P", "Pa", "Pay", "Paye", "Payee", "Payee ", "Payee 4", "Payee 42", "Payee 4", "Payee ", ""];
    for (let i = 0; i < 5; i++) {
      for (const word of words) {
        if (performance.now() > budget) break;
        const t = performance.now();
        box.value = word;
        box.dispatchEvent(new Event("input", { bubbles: true }));
        void document.body.offsetHeight;
        const end = performance.now();
        performance.measure(measure, { start: t, end });
        out.push(end - t);
      }
    }
    return out;
  }, EVENT_MEASURE);
}

test("register render and search at 1,000 / 5,000 / 10,000 checks", async ({ page }) => {
  for (const count of [1000, 5000, 10000]) {
    await openApp(page, { accept: true, doc: docWith([ACCOUNT], { checks: checks(count) }) });
    await addIdleInput(page);
    const floor = await floorTime(page);
    const render = await page.evaluate(() => {
      const out: number[] = [];
      const budget = performance.now() + 20_000;
      const register = document.querySelector('.tabs [data-tab="register"]') as HTMLButtonElement;
      const write = document.querySelector('.tabs [data-tab="write"]') as HTMLButtonElement;
      for (let i = 0; i < 9 && performance.now() < budget; i++) {
        write.click();
        void document.body.offsetHeight;
        const t = performance.now();
        register.click();
        void document.body.offsetHeight;
        out.push(performance.now() - t);
      }
      return out;
    });
    report(`[${count} checks] register shown`, render, floor);
    const search = await searchTimes(page);
    const searchCpu = await cpuPerEvent(page, () => searchTimes(page));
    report(`[${count} checks] register search keystroke`, search, floor);
    report(`[${count} checks] register search keystroke, main-thread CPU`, searchCpu, floor);
  }
});

test("CPU per typed key of Chromium's whole process tree, 5,000 checks + images and 10,000 checks", async ({ page }) => {
  test.setTimeout(10 * 60_000);
  const withImages = { ...ACCOUNT, logo: noisePng(560), signature: noisePng(120), printSig: true };
  const runs = [
    { doc: docWith([withImages], { checks: checks(5000) }), series: WRITE_SERIES, what: "5,000 checks + images" },
    { doc: docWith([ACCOUNT], { checks: checks(10000) }), series: SEARCH_SERIES, what: "10,000 checks" },
  ];
  for (const { doc, series, what } of runs) {
    await openApp(page, { accept: true, doc });
    const results = await chromiumSeries(page, series);
    for (const [name, perKey] of perKeyAboveBaseline(results)) {
      console.log(`[${what}] ${name}, CPU per key of all processes${isFloor(name) ? "" : " above the baseline"}: ${ms(perKey)} over ${KEYS} keys (load ${loadAverage()})`);
    }
    const baseline = results.find((r) => r.name === "baseline")!;
    for (const r of results) {
      if (isFloor(r.name)) console.log(`  ${r.name}, ms per key's time by thread: ${floorThreadLines(r)}`);
      else console.log(`  ${r.name}, ms per key by thread above the baseline's: ${threadLines(r, baseline)}`);
    }
  }
});
