// The running program's accessibility tree, read through tests/e2e/app/atspi_tree.py (pyatspi,
// as Orca reads it) on the private buses the program's environment names.
import { spawnSync } from "node:child_process";
import path from "node:path";
import { appEnvironment, failure, repoRoot } from "./harness";

const TREE_SCRIPT = path.join(repoRoot, "tests/e2e/app/atspi_tree.py");

export interface AxNode {
  role: string;
  name: string;
  states: string[];
  text?: string;
  actions?: string[];
  description?: string;
  attributes?: Record<string, string>;
  columns?: Array<string | null>;
  children?: AxNode[];
}

/** Every application on the bus with its tree; empty while the bus or the program is not up. */
export function readTree(home: string): AxNode[] {
  const run = spawnSync("/usr/bin/python3", [TREE_SCRIPT, "dump"], { env: appEnvironment(home), encoding: "utf8", timeout: 60_000 });
  if (run.status !== 0) return [];
  return JSON.parse(run.stdout) as AxNode[];
}

export function* walk(node: AxNode): Generator<AxNode> {
  yield node;
  for (const child of node.children ?? []) yield* walk(child);
}

/** Runs one of the script's commands (an action, a key, a text) on the tree. */
export function atspi(home: string, ...args: string[]): void {
  const run = spawnSync("/usr/bin/python3", [TREE_SCRIPT, ...args], { env: appEnvironment(home), encoding: "utf8", timeout: 60_000 });
  if (run.status !== 0) throw failure(`atspi_tree.py ${args.join(" ")} failed: ${run.stdout}${run.stderr}`);
}
