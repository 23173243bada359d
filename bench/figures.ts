// How the page benchmarks state their figures: quantiles of per-event times, and their median
// as a ratio to a floor measured in the same run.

export const quantile = (xs: number[], q: number): number =>
  [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))]!;

export const median = (xs: number[]): number => quantile(xs, 0.5);

export const ms = (n: number): string => `${n.toFixed(2)} ms`;

/** One line: p50 and p95 of times, and the p50 against the floor's. */
export function report(label: string, times: number[], floor: number): void {
  const p50 = quantile(times, 0.5);
  const p95 = quantile(times, 0.95);
  console.log(`${label}: p50 ${ms(p50)}  p95 ${ms(p95)} over ${times.length}  (p50 ${(p50 / floor).toFixed(1)}x the floor)`);
}
