import { afterEach, describe, expect, it, vi } from "vitest";
import { A, S, flushSave, load, MAX_WAIT_MS, QUIET_MS, saveNow, onStoreProblems, save, setMedium, setState, startOver, type Medium } from "./store";
import { normalize } from "./doc";
import type { StateDoc } from "./types";

function memoryMedium(text: string | null): Medium & { writes: string[] } {
  const writes: string[] = [];
  return { writes, read: () => text, write: (t) => void writes.push(t) };
}

describe("the document in memory and in storage", () => {
  it("saves nothing before the stored document is read, so a stand-in never replaces it", async () => {
    const stored = JSON.stringify({ accounts: [{ id: "a1", name: "Precious" }], activeId: "a1" });
    const medium = memoryMedium(stored);
    setMedium(medium);
    S.accounts[0]!.name = "typed during start-up";
    save();
    await flushSave();
    expect(medium.writes).toEqual([]);
    load();
    expect(A().name).toBe("Precious");
    save();
    await flushSave();
    expect(JSON.parse(medium.writes[0]!).accounts[0].name).toBe("Precious");
  });

  it("A() finds the active account when identifiers are stored as numbers", () => {
    const doc = normalize({ accounts: [{ id: 1, name: "One" }, { id: 2, name: "Two" }], activeId: "2" } as unknown as StateDoc);
    setState(doc);
    expect(A().name).toBe("Two");
  });

  it("a stored document the page cannot show is kept aside before the first save, and this computer's preferences stay", async () => {
    const stored = JSON.stringify({ accounts: [{ id: "a1", name: "Breaks a render" }], activeId: "a1", prefs: { showTutorial: false, terms: null } });
    const aside: string[] = [];
    const told: string[] = [];
    const medium = { ...memoryMedium(stored), keepAside: (text: string) => (aside.push(text), true) };
    setMedium(medium);
    onStoreProblems({ saveRefused: () => undefined, keptAside: (name) => told.push(name) });
    load();
    startOver();
    expect(A().name).toBe("");
    expect(S.prefs).toEqual({ showTutorial: false, terms: null });
    expect(aside).toEqual([]);
    save();
    await flushSave();
    expect(aside).toEqual([stored]);
    expect(told).toHaveLength(1);
    expect(JSON.parse(medium.writes[0]!).accounts[0].name).toBe("");
  });
});

describe("gathered saves", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  /** A medium whose writes finish only when the test says so. */
  function slowMedium() {
    const writes: string[] = [];
    const finish: Array<() => void> = [];
    const medium: Medium = {
      read: () => JSON.stringify({ accounts: [{ id: "a1", name: "" }], activeId: "a1" }),
      write: (t) => new Promise<void>((ok) => {
        writes.push(t);
        finish.push(ok);
      }),
    };
    return { medium, writes, finish };
  }

  it("a burst of changes is one write after a quiet moment; steady typing still writes every couple of seconds", async () => {
    vi.useFakeTimers();
    const medium = memoryMedium(null);
    setMedium(medium);
    load();
    for (let i = 0; i < 10; i++) {
      A().name = `n${i}`;
      save();
      vi.advanceTimersByTime(QUIET_MS / 10);
    }
    expect(medium.writes).toEqual([]);
    vi.advanceTimersByTime(QUIET_MS);
    expect(medium.writes.map((t) => JSON.parse(t).accounts[0].name)).toEqual(["n9"]);

    medium.writes.length = 0;
    for (let t = 0; t < MAX_WAIT_MS * 2; t += 100) {
      save();
      vi.advanceTimersByTime(100);
    }
    // Never a quiet moment, yet no change waits longer than the longest gap.
    expect(medium.writes.length).toBeGreaterThanOrEqual(2);
  });

  it("one write at a time: changes made while a write runs follow it, and saveNow waits for it", async () => {
    const { medium, writes, finish } = slowMedium();
    setMedium(medium);
    load();
    A().name = "first";
    const first = saveNow();
    expect(writes).toHaveLength(1);
    A().name = "second";
    const second = saveNow();
    expect(writes).toHaveLength(1);
    finish.shift()!();
    await first;
    await vi.waitFor(() => expect(writes).toHaveLength(2));
    finish.shift()!();
    await second;
    expect(JSON.parse(writes[1]!).accounts[0].name).toBe("second");
    await flushSave();
    expect(writes).toHaveLength(2);
  });
});
