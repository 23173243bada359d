// The shipped program's command line: --version and --help answer and end without opening a
// window (without a display, even), anything else is refused in one line.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { appEnvironment, freshHome, repoRoot, shippedProgram } from "./harness";

test.beforeAll(() => {
  if (!existsSync(shippedProgram)) throw new Error(`${shippedProgram} is missing: run cmake --build build first`);
});

// The version the build was configured with, from the project's one place for it.
function projectVersion(): string {
  const cache = readFileSync(path.join(repoRoot, "build/CMakeCache.txt"), "utf8");
  return /^CMAKE_PROJECT_VERSION:STATIC=(.+)$/m.exec(cache)![1]!;
}

// No display at all: an answer that needed one would fail here instead of passing by luck.
function run(args: string[]) {
  const home = freshHome();
  const environment = appEnvironment(home);
  delete environment.DISPLAY;
  delete environment.WAYLAND_DISPLAY;
  const result = spawnSync(shippedProgram, args, { env: environment, encoding: "utf8", timeout: 20_000 });
  return { ...result, home };
}

test("--version prints the project's version and ends", () => {
  const result = run(["--version"]);
  expect(result.status).toBe(0);
  expect(result.stdout).toBe(`Pennaloft ${projectVersion()}\n`);
  expect(result.stderr).toBe("");
  // Answering wrote nothing: no data folder, no cache, no profile.
  expect(existsSync(path.join(result.home, "data"))).toBe(false);
  expect(existsSync(path.join(result.home, "cache"))).toBe(false);
});

test("--help prints a short usage naming the options and the data folder, and ends", () => {
  for (const flag of ["--help", "-h"]) {
    const result = run([flag]);
    expect(result.status, flag).toBe(0);
    expect(result.stdout, flag).toMatch(/^Usage:\n {2}pennaloft \[OPTION…\]\n/);
    expect(result.stdout, flag).toContain("--version");
    expect(result.stdout, flag).toContain("Pennaloft");
    expect(result.stdout, flag).toContain("~/.local/share/Pennaloft");
    expect(result.stderr, flag).toBe("");
  }
});

test("any other argument is refused with one line and a failing status", () => {
  const cases: Array<[string[], RegExp]> = [
    [["--bogus"], /--bogus/],
    [["-x"], /-x/],
    [["checks.pennaloft"], /^pennaloft: unexpected argument "checks\.pennaloft"/],
    // A stray word is refused even beside an option that would have answered.
    [["--version", "extra"], /^pennaloft: unexpected argument "extra"/],
  ];
  for (const [args, message] of cases) {
    const result = run(args);
    const label = args.join(" ");
    expect(result.status, label).not.toBe(0);
    expect(result.status, label).not.toBeNull();
    expect(result.stdout, label).toBe("");
    expect(result.stderr.trimEnd().split("\n"), label).toHaveLength(1);
    expect(result.stderr, label).toMatch(message);
  }
});
