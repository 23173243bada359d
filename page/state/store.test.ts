import { describe, expect, it } from "vitest";
import { A, S, load, onStoreProblems, save, setMedium, setState, startOver, type Medium } from "./store";
import { normalize } from "./doc";
import type { StateDoc } from "./types";

function memoryMedium(text: string | null): Medium & { writes: string[] } {
  const writes: string[] = [];
  return { writes, read: () => text, write: (t) => void writes.push(t) };
}

describe("the document in memory and in storage", () => {
  it("saves nothing before the stored document is read, so a stand-in never replaces it", () => {
    const stored = JSON.stringify({ accounts: [{ id: "a1", name: "Precious" }], activeId: "a1" });
    const medium = memoryMedium(stored);
    setMedium(medium);
    S.accounts[0]!.name = "typed during start-up";
    save();
    expect(medium.writes).toEqual([]);
    load();
    expect(A().name).toBe("Precious");
    save();
    expect(JSON.parse(medium.writes[0]!).accounts[0].name).toBe("Precious");
  });

  it("A() finds the active account when identifiers are stored as numbers", () => {
    const doc = normalize({ accounts: [{ id: 1, name: "One" }, { id: 2, name: "Two" }], activeId: "2" } as unknown as StateDoc);
    setState(doc);
    expect(A().name).toBe("Two");
  });

  it("a stored document the page cannot show is kept aside before the first save, and this computer's preferences stay", () => {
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
    expect(aside).toEqual([stored]);
    expect(told).toHaveLength(1);
    expect(JSON.parse(medium.writes[0]!).accounts[0].name).toBe("");
  });
});
