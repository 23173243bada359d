// Figures for the page's hot paths: a keystroke on the Write tab (save + two preview sheets),
// start-up, and the register with many checks. Each is a median over repeated runs, with a
// ratio against a baseline measured in the same page.
import { test, openApp, docWith } from "../tests/e2e/fixtures";
import { median, ms } from "./figures";

/**
 * Times input events on a control, each followed by a forced layout, in batches of ten so that
 * the timer's resolution does not swallow cheap events. Gives the per-event time of each batch.
 */
async function inputCost(page: import("@playwright/test").Page, selector: string, batches: number): Promise<number[]> {
  return page.evaluate(
    ([sel, n]) => {
      const el = document.querySelector(sel as string) as HTMLInputElement;
      const times: number[] = [];
      for (let b = 0; b < (n as number); b++) {
        const t = performance.now();
        for (let i = 0; i < 10; i++) {
          el.value = `Payee ${b}-${i}`;
          el.dispatchEvent(new Event("input", { bubbles: true }));
          void document.body.offsetHeight;
        }
        times.push((performance.now() - t) / 10);
      }
      return times;
    },
    [selector, batches] as const,
  );
}

test("keystroke on the Write tab", async ({ page }) => {
  await openApp(page, { accept: true, doc: docWith([{ id: "a1", name: "Bench", stock: "blank", routing: "123456780", acct: "12345678" }]) });
  await page.evaluate(() => {
    const idle = document.createElement("input");
    idle.id = "benchIdle";
    document.querySelector("#tab-settings")!.append(idle);
  });
  const baseline = median(await inputCost(page, "#benchIdle", 15));
  const keystroke = median(await inputCost(page, "#cPayee", 15));
  const bound = median(await inputCost(page, '#tab-accounts [data-a="addr1"]', 15));
  console.log(`input on an unbound control (baseline): ${ms(baseline)}`);
  console.log(`payee keystroke (preview only): ${ms(keystroke)}  ratio ${(keystroke / baseline).toFixed(1)}x`);
  console.log(`bound field keystroke (save + preview): ${ms(bound)}  ratio ${(bound / baseline).toFixed(1)}x`);
});

test("start-up to a filled page", async ({ page }) => {
  const times: number[] = [];
  for (let i = 0; i < 7; i++) {
    const t = Date.now();
    await openApp(page, { accept: true });
    times.push(Date.now() - t);
  }
  console.log(`seed + load + first fill: median ${ms(median(times))} over ${times.length}`);
});

test("register with many checks", async ({ page }) => {
  for (const count of [100, 5000]) {
    const checks = Array.from({ length: count }, (_, i) => ({
      id: `c${i}`, acctId: "a1", no: String(1000 + i), date: "2026-01-02", payee: `Payee ${i % 97}`,
      amountCents: 1000 + i, memo: `Memo ${i}`, address: "", itemsText: "", status: i % 10 ? "printed" : "void",
      printedAt: "2026-01-02T00:00:00.000Z",
    }));
    await openApp(page, { accept: true, doc: docWith([{ id: "a1", name: "Bench" }], { checks }) });
    const times = await page.evaluate(() => {
      const out: number[] = [];
      const tab = document.querySelector('.tabs [data-tab="register"]') as HTMLButtonElement;
      for (let i = 0; i < 9; i++) {
        const t = performance.now();
        tab.click();
        void document.body.offsetHeight;
        out.push(performance.now() - t);
      }
      return out;
    });
    console.log(`register of ${count} checks: ${ms(median(times))} per render`);
  }
});
