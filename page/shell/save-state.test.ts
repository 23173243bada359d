import { describe, expect, it } from "vitest";
import { saveStateText } from "./save-state";

describe("the header's word on saving", () => {
  it("says when the last change was saved, that one is being saved, or plainly that it was not and why", () => {
    const at = new Date(2026, 11, 17, 20, 41, 5);
    expect(saveStateText({ kind: "saving" })).toMatchObject({ text: "Saving…", failed: false });
    expect(saveStateText({ kind: "saved", at }).text).toMatch(/^Saved at 8:41:05\sPM$|^Saved at 20:41:05$/);
    // The day as checks print dates, whatever the machine's locale would write.
    expect(saveStateText({ kind: "saved", at }).title).toMatch(/^Your last change was saved on 12\/17\/2026 at (8:41:05\sPM|20:41:05)\.$/);
    expect(saveStateText({ kind: "failed", reason: "Pennaloft couldn't save because the disk is full" })).toEqual({
      text: "Not saved: Pennaloft couldn't save because the disk is full. Use File > Export backup to keep a copy.",
      title: "",
      failed: true,
    });
  });
});
