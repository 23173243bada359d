// Closing the window never drops an edit the page was still gathering: Ctrl+Q (like Ctrl+W and
// the close button) first has the page write what it holds, then closes.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { expect, test } from "./fixture";
import { pennaloftWindows, stateFile, waitFor } from "./harness";

test.use({ acceptingTerms: true });

test("Ctrl+Q writes the edit the page was still gathering, then closes", async ({ app: { driver }, home }) => {
  const state = stateFile(home);
  await driver.wait(async () => existsSync(state) && JSON.parse(readFileSync(state, "utf8")).prefs?.terms, 10_000, "the page did not save");

  // The page's own timers are stopped, so only the close can write this edit.
  await driver.executeScript(`
    window.setTimeout = () => 0;
    document.querySelector('.tabs [data-tab="accounts"]').click();
    const box = document.querySelector('#tab-accounts input[data-a="addr1"]');
    box.value = "12 Quay Street";
    box.dispatchEvent(new Event("input", { bubbles: true }));`);
  expect(JSON.parse(readFileSync(state, "utf8")).accounts[0].addr1).toBe("");

  await waitFor(() => pennaloftWindows().length > 0, 10_000, "no Pennaloft window");
  for (const window of pennaloftWindows()) {
    try {
      // A real key press (XTEST) on the focused window, as a user's would be.
      execFileSync("xdotool", ["windowfocus", "--sync", window], { stdio: "ignore" });
      execFileSync("xdotool", ["key", "ctrl+q"], { stdio: "ignore" });
      break;
    } catch {
      // A surface that went away between the search and the key takes no key.
    }
  }
  await waitFor(() => pennaloftWindows().length === 0, 15_000, "the window did not close");
  expect(JSON.parse(readFileSync(state, "utf8")).accounts[0].addr1).toBe("12 Quay Street");
});
