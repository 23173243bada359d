import { afterEach, describe, expect, it, vi } from "vitest";
import {
  A, S, commit, flushSave, load, MAX_WAIT_MS, onCommit, onSaveState, onStoreProblems, QUIET_MS, setMedium, setState, startOver,
  type Medium, type SaveState, type Slice,
} from "./store";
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
    commit((doc) => {
      doc.accounts[0]!.name = "typed during start-up";
    }, ["identity"]);
    await flushSave();
    expect(medium.writes).toEqual([]);
    load();
    expect(A().name).toBe("Precious");
    commit(() => undefined, ["look"]);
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
    commit(() => undefined, ["look"]);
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
      commit(() => {
        A().name = `n${i}`;
      }, ["identity"]);
      vi.advanceTimersByTime(QUIET_MS / 10);
    }
    expect(medium.writes).toEqual([]);
    vi.advanceTimersByTime(QUIET_MS);
    expect(medium.writes.map((t) => JSON.parse(t).accounts[0].name)).toEqual(["n9"]);

    medium.writes.length = 0;
    for (let t = 0; t < MAX_WAIT_MS * 2; t += 100) {
      commit(() => undefined, ["look"]);
      vi.advanceTimersByTime(100);
    }
    // Never a quiet moment, yet no change waits longer than the longest gap.
    expect(medium.writes.length).toBeGreaterThanOrEqual(2);
  });

  it("one write at a time: durable changes made while a write runs follow it, and flushSave waits for both", async () => {
    const { medium, writes, finish } = slowMedium();
    setMedium(medium);
    load();
    commit((doc) => doc.checks.push({ id: "c1" } as never), ["checks"]);
    const first = flushSave();
    expect(writes).toHaveLength(1);
    commit((doc) => doc.checks.push({ id: "c2" } as never), ["checks"]);
    const second = flushSave();
    expect(writes).toHaveLength(1);
    finish.shift()!();
    await vi.waitFor(() => expect(writes).toHaveLength(2));
    finish.shift()!();
    await Promise.all([first, second]);
    expect(JSON.parse(writes[1]!).checks.map((c: { id: string }) => c.id)).toEqual(["c1", "c2"]);
    await flushSave();
    expect(writes).toHaveLength(2);
  });
});

describe("commit: the one door for changes", () => {
  afterEach(() => {
    vi.useRealTimers();
    onCommit(() => undefined);
  });

  // [the slices a change touched, written at once (before any timer runs)]
  const durability: Array<[Slice[], boolean]> = [
    [["identity"], false],
    [["look", "texts"], false],
    [["prefs"], false],
    [["ppTemplates"], false],
    [["checks"], true],
    [["run"], true],
    [["checks", "nextNo", "payees"], true],
    [["accounts"], true],
    [["document"], true],
  ];

  it.each(durability)("a change of %j is written at once: %s", (touched, atOnce) => {
    vi.useFakeTimers();
    const medium = memoryMedium(null);
    setMedium(medium);
    load();
    const heard: Array<readonly Slice[]> = [];
    onCommit((t) => heard.push(t));
    commit(() => undefined, touched);
    expect(heard).toEqual([touched]);
    expect(medium.writes).toHaveLength(atOnce ? 1 : 0);
    vi.advanceTimersByTime(MAX_WAIT_MS);
    expect(medium.writes).toHaveLength(1);
  });

  it("a change that touched nothing is neither saved nor redrawn", () => {
    vi.useFakeTimers();
    const medium = memoryMedium(null);
    setMedium(medium);
    load();
    const heard: Array<readonly Slice[]> = [];
    onCommit((t) => heard.push(t));
    expect(commit(() => null, (wrote) => (wrote ? ["look"] : []))).toBeNull();
    vi.advanceTimersByTime(MAX_WAIT_MS);
    expect(heard).toEqual([]);
    expect(medium.writes).toEqual([]);
  });

  it("a replaced document that cannot be drawn is never saved; any other change is saved although a redraw broke", async () => {
    const medium = memoryMedium(null);
    setMedium(medium);
    load();
    onCommit(() => {
      throw new Error("a render broke");
    });
    const previous = S;
    expect(() => commit(() => setState({ ...previous, accounts: [] }), ["document"])).toThrow("a render broke");
    await flushSave();
    expect(medium.writes).toEqual([]);
    setState(previous);
    expect(() => commit((doc) => doc.checks.push({ id: "kept" } as never), ["checks"])).toThrow("a render broke");
    await flushSave();
    expect(JSON.parse(medium.writes[0]!).checks).toEqual([{ id: "kept" }]);
  });

  it("the header hears each save's end: saving, then saved, or not saved with the storage's reason, then saved again", async () => {
    let refuse: unknown = null;
    const writes: string[] = [];
    setMedium({
      read: () => null,
      write: async (t) => {
        if (refuse) throw refuse;
        writes.push(t);
      },
    });
    onStoreProblems({ saveRefused: () => undefined, keptAside: () => undefined });
    load();
    const states: SaveState["kind"][] = [];
    let last: SaveState | null = null;
    onSaveState((state) => {
      states.push(state.kind);
      last = state;
    });
    // A listener hears the state as it stands when it registers; what follows is this test's.
    states.length = 0;
    commit(() => undefined, ["checks"]);
    await flushSave();
    expect(states).toEqual(["saving", "saved"]);

    refuse = { code: "no_space", message: "Pennaloft couldn't save because the disk is full." };
    commit(() => undefined, ["checks"]);
    await flushSave();
    expect(last).toEqual({ kind: "failed", reason: "Pennaloft couldn't save because the disk is full." });

    refuse = null;
    commit(() => undefined, ["look"]);
    await flushSave();
    expect(states.slice(-2)).toEqual(["saving", "saved"]);
    expect(writes).toHaveLength(2);
  });
});
