// The page's modules form no import cycle, and the render module imports nothing but types:
// features meet only through it, so one feature's code never has to load another's first.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const PAGE = dirname(fileURLToPath(import.meta.url));

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return entry.name.endsWith(".ts") && !entry.name.endsWith(".test.ts") ? [path] : [];
  });
}

/** The modules a file loads at run time: `import type` and type-only re-exports load nothing. */
export function runtimeImports(text: string): string[] {
  const out: string[] = [];
  const statement = /^\s*(import|export)\s+(type\s+)?([^;]*?)\s+from\s+"([^"]+)"/gms;
  for (const m of text.matchAll(statement)) {
    if (m[2]) continue;
    out.push(m[4]!);
  }
  for (const m of text.matchAll(/^\s*import\s+"([^"]+)"/gm)) out.push(m[1]!);
  return out;
}

function graph(): Map<string, string[]> {
  const edges = new Map<string, string[]>();
  for (const file of sources(PAGE)) {
    const from = relative(PAGE, file);
    const to = runtimeImports(readFileSync(file, "utf8"))
      .filter((spec) => spec.startsWith("."))
      .map((spec) => relative(PAGE, resolve(dirname(file), spec)) + ".ts");
    edges.set(from, to);
  }
  return edges;
}

/** Every cycle found by a depth-first walk, each as the path that closes it. */
export function cycles(edges: Map<string, string[]>): string[][] {
  const found: string[][] = [];
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (node: string) => {
    state.set(node, "open");
    path.push(node);
    for (const next of edges.get(node) ?? []) {
      if (state.get(next) === "open") found.push([...path.slice(path.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(node, "done");
  };
  for (const node of edges.keys()) if (!state.has(node)) visit(node);
  return found;
}

describe("page modules", () => {
  it("finds a cycle when there is one, and only real imports count", () => {
    const text = 'import type { A } from "./a";\nimport {\n  b,\n} from "./b";\nexport { c } from "./c";\nexport type { D } from "./d";';
    expect(runtimeImports(text)).toEqual(["./b", "./c"]);
    expect(cycles(new Map([["a", ["b"]], ["b", ["c"]], ["c", ["a"]]]))).toEqual([["a", "b", "c", "a"]]);
    expect(cycles(new Map([["a", ["b"]], ["b", []], ["c", ["b"]]]))).toEqual([]);
  });

  it("import no module in a circle", () => {
    const edges = graph();
    expect(edges.size).toBeGreaterThan(20);
    expect(cycles(edges).map((c) => c.join(" → "))).toEqual([]);
  });

  it("meet through a render module that loads no other module", () => {
    expect(graph().get(join("shell", "render.ts"))).toEqual([]);
  });
});
