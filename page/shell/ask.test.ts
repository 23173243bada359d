import { afterEach, describe, expect, it } from "vitest";
import { ask } from "./ask";

type Page = { webkit?: unknown };
const page = globalThis as unknown as { window?: Page };

/** The desktop host's message handler, answering ask_question with `answer`. */
function host(answer: (message: { cmd: string; args: Record<string, unknown> }) => Promise<unknown>) {
  const sent: unknown[] = [];
  page.window = {
    webkit: {
      messageHandlers: {
        pennaloft: { postMessage: (message: never) => (sent.push(message), answer(message)) },
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete page.window;
});

describe("a question inside the desktop program goes to the host", () => {
  it.each([[true, true], [false, false], ["yes", false], [null, false]])("the host's %j is %j", async (answered, yes) => {
    const sent = host(async () => answered);
    await expect(ask({ title: "Void check 1001 to Globex Corp?", body: ["It stays."], confirm: "Void Check 1001", destructive: true }))
      .resolves.toBe(yes);
    expect(sent).toEqual([{
      cmd: "ask_question",
      args: { question: { heading: "Void check 1001 to Globex Corp?", body: ["It stays."], confirm: "Void Check 1001", destructive: true } },
    }]);
  });

  it("sends destructive as false when the question leaves it out, and the cancel label only when given", async () => {
    const sent = host(async () => false);
    await ask({ title: "Print check 1001 again?", body: [], confirm: "Print Again" });
    await ask({ title: "Reload?", body: [], confirm: "Reload", cancel: "Keep This Window" });
    expect(sent.map((m) => (m as { args: { question: object } }).args.question)).toEqual([
      { heading: "Print check 1001 again?", body: [], confirm: "Print Again", destructive: false },
      { heading: "Reload?", body: [], confirm: "Reload", destructive: false, cancel: "Keep This Window" },
    ]);
  });
});
