import { describe, expect, it } from "vitest";
import { A, S, load, save, setMedium, setState, type Medium } from "./store";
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
});
