// What a program costs the machine, read from /proc: the process it started as and every process
// below it (WebKit's web and network processes, Chromium's renderer and GPU processes), so the
// figures include the painting and compositing done outside the page's own thread.
import { readdirSync, readFileSync } from "node:fs";

/** Clock ticks per second of /proc's utime and stime: USER_HZ, 100 on every Linux Debian ships. */
const TICKS_PER_SECOND = 100;

interface Stat {
  comm: string;
  parent: number;
  /** utime + stime in clock ticks. */
  ticks: number;
}

/** Fields of /proc/<pid>/stat (or a task's), or undefined when the process has ended meanwhile. */
function stat(file: string): Stat | undefined {
  let text: string;
  try {
    text = readFileSync(file, "utf8");
  } catch {
    return undefined;
  }
  // The name is in parentheses and may itself hold spaces and parentheses: fields follow the last ")".
  const close = text.lastIndexOf(")");
  const fields = text.slice(close + 2).split(" ");
  // After the name: state(0) ppid(1) … utime(11) stime(12).
  return { comm: text.slice(text.indexOf("(") + 1, close), parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
}

function pids(): number[] {
  return readdirSync("/proc").filter((entry) => /^\d+$/.test(entry)).map(Number);
}

/** `root` and every process below it, `root` first. */
export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const pid of pids()) {
    const s = stat(`/proc/${pid}/stat`);
    if (!s) continue;
    const list = children.get(s.parent);
    if (list) list.push(pid);
    else children.set(s.parent, [pid]);
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) tree.push(...(children.get(tree[i]!) ?? []));
  return tree;
}

/** The children of `parent` whose command name matches `name` (a browser a test runner started). */
export function childrenNamed(parent: number, name: RegExp): number[] {
  return pids().filter((pid) => {
    const s = stat(`/proc/${pid}/stat`);
    return s !== undefined && s.parent === parent && name.test(s.comm);
  });
}

/**
 * CPU time (user + system) used so far by `root` and every process below it now, in ms. A process
 * that ended between two readings drops out of the later one: take both readings while the
 * program runs steadily, as a typing series does.
 */
export function treeCpuMs(root: number): number {
  let ticks = 0;
  for (const pid of processTree(root)) ticks += stat(`/proc/${pid}/stat`)?.ticks ?? 0;
  return (ticks * 1000) / TICKS_PER_SECOND;
}

/** A process's name, with its role when it is one of a browser's (renderer, gpu-process, utility). */
function processLabel(pid: number): string {
  const comm = stat(`/proc/${pid}/stat`)?.comm ?? String(pid);
  try {
    const role = /--type=([\w-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " "))?.[1];
    return role ? `${comm}:${role}` : comm;
  } catch {
    return comm;
  }
}

/** CPU time so far of each thread in the tree, in ms, keyed "process name/thread name". */
export function treeThreadCpuMs(root: number): Map<string, number> {
  const out = new Map<string, number>();
  for (const pid of processTree(root)) {
    const process = processLabel(pid);
    let tasks: string[];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      const s = stat(`/proc/${pid}/task/${tid}/stat`);
      if (!s) continue;
      const key = `${process}/${s.comm}`;
      out.set(key, (out.get(key) ?? 0) + (s.ticks * 1000) / TICKS_PER_SECOND);
    }
  }
  return out;
}

/** The threads whose CPU time grew between two readings of `treeThreadCpuMs`, most first, in ms. */
export function threadCpuBetween(before: Map<string, number>, after: Map<string, number>): Array<[string, number]> {
  return [...after]
    .map(([key, ms]): [string, number] => [key, ms - (before.get(key) ?? 0)])
    .filter(([, ms]) => ms > 0)
    .sort((a, b) => b[1] - a[1]);
}

/** Proportional set size of `root` and every process below it, in MB, and how many processes. */
export function treePss(root: number): { mb: number; processes: number } {
  const tree = processTree(root);
  let kb = 0;
  for (const pid of tree) {
    try {
      kb += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
    } catch {
      // a process without a readable rollup (ended meanwhile) adds nothing
    }
  }
  return { mb: kb / 1024, processes: tree.length };
}

/** The machine's load average over 1, 5 and 15 minutes, printed beside every figure. */
export const loadAverage = (): string => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
