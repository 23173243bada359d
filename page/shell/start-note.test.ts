import { describe, expect, it } from "vitest";
import { startedFromCopyNote } from "./start-note";

describe("startedFromCopyNote", () => {
  it.each([
    [{ path: "/d", document: "{}", copy: null, unreadable: [] }, null],
    [{ path: "/d", document: "{}", copy: 1, unreadable: [] }, null],
    [{ path: "/d", document: "{}" }, null],
    [
      { copy: 2, unreadable: [{ copy: 1, message: "x" }] },
      "Pennaloft started from copy 2, the newest it could read, because copy 1 couldn't be read; those files are left as they were.",
    ],
    [
      { copy: 3, unreadable: [{ copy: null, message: "x" }, { copy: 1, message: "y" }, { copy: 2, message: "z" }] },
      "Pennaloft started from copy 3, the newest it could read, because its data file, copy 1 and copy 2 couldn't be read; those files are left as they were.",
    ],
  ])("%j", (loaded, note) => {
    expect(startedFromCopyNote(loaded)).toBe(note);
  });
});
