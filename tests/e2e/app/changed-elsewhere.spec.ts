// Two windows on one data folder: a window never saves over what another recorded since it read
// the file; it says so and offers to reload, and the reload shows the other window's work.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { expect, test } from "./fixture";
import { stateFile } from "./harness";

test.use({ acceptingTerms: true });

test("a save over a state file another window changed is refused; reloading shows that window's work", async ({ app: { driver }, home }) => {
  const state = stateFile(home);
  await driver.wait(async () => existsSync(state) && JSON.parse(readFileSync(state, "utf8")).prefs?.terms, 10_000, "the page did not save");

  // The other window records a check and renames the account.
  const other = JSON.parse(readFileSync(state, "utf8"));
  other.accounts[0].name = "Renamed In The Other Window";
  other.checks = [{ id: "c1", acctId: other.accounts[0].id, no: "1001", date: "2026-03-07", payee: "Acme", amountCents: 100, memo: "", address: "", itemsText: "", status: "printed", printedAt: "2026-03-07T10:00:00.000Z" }];
  const written = JSON.stringify(other);
  writeFileSync(state, written);

  // This window changes something and saves.
  await driver.executeScript(`
    document.querySelector('.tabs [data-tab="accounts"]').click();
    const box = document.querySelector('#tab-accounts input[data-a="addr1"]');
    box.value = "12 Quay Street";
    box.dispatchEvent(new Event("input", { bubbles: true }));
    window.pennaloftFlush && window.pennaloftFlush();`);
  // Under WebDriver the page asks with its own question dialog.
  await driver.wait(async () => driver.executeScript(`return document.getElementById("askDlg").open`), 20_000, "no question");
  const asked: string[] = await driver.executeScript(
    `return [document.getElementById("askTitle").textContent, document.getElementById("askBody").textContent, document.getElementById("askConfirm").textContent]`,
  );
  expect(asked[0]).toBe("Reload to see the changes made in another window?");
  expect(asked[1]).toContain("changed in another Pennaloft window");
  expect(asked[2]).toBe("Reload");
  expect(readFileSync(state, "utf8")).toBe(written);
  await driver.executeScript(`document.getElementById("askConfirm").click()`);

  await driver.wait(
    async () => (await driver.executeScript(`return document.getElementById("acctSelect")?.selectedOptions[0]?.textContent ?? ""`)) === "Renamed In The Other Window",
    20_000,
    "the reload did not show the other window's work",
  );
  expect(JSON.parse(readFileSync(state, "utf8")).checks).toHaveLength(1);
});
