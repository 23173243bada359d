// The one print between the printer and the user's answer: a single check or a whole run. While
// it waits, no other print starts, so an answer always records what actually went to paper.
import type { PendingPrint } from "./ledger";
import type { RunJob } from "./run";

export type Pending = { kind: "check"; print: PendingPrint } | { kind: "run"; job: RunJob };

let pending: Pending | null = null;

export function pendingPrint(): Pending | null {
  return pending;
}

export function setPending(p: Pending): void {
  pending = p;
}

/** Takes the pending print of that kind, leaving the slot empty; null when there is none. */
export function takePending<K extends Pending["kind"]>(kind: K): Extract<Pending, { kind: K }> | null {
  if (pending?.kind !== kind) return null;
  const p = pending as Extract<Pending, { kind: K }>;
  pending = null;
  return p;
}
