// The page's frame as a user meets it: first start, tabs, File menu, About, the account
// picker and list, the Accounts tab's edits and buttons, and what reaches storage.
import type { Page } from "@playwright/test";
import { ACCEPTED_PREFS, docWith, expect, openApp, seed, storedDoc, test, answerDialogs, answerQuestion } from "../fixtures";

const acctField = (page: Page, key: string) => page.locator(`#tab-accounts [data-a="${key}"]`);
const tab = (page: Page, name: string) => page.locator(`.tabs [data-tab="${name}"]`);

async function openAccounts(page: Page, options = {}) {
  await openApp(page, { accept: true, ...options });
  await tab(page, "accounts").click();
}

test.describe("first start", () => {
  test("one unnamed account at check 1001, and the Write tab showing", async ({ page }) => {
    await openApp(page);
    await expect(page.locator("#acctSelect option")).toHaveCount(1);
    await expect(page.locator("#acctSelect option")).toHaveText([""]);
    const buttons = page.locator("#acctList button");
    await expect(buttons).toHaveCount(1);
    expect(await buttons.evaluate((b) => b.textContent!.replace(b.querySelector("small")!.textContent!, ""))).toBe("");
    await expect(buttons.locator("small")).toHaveText("Next check 1001");
    await expect(page.locator(".tabs .on")).toHaveText("Write a check");
    await expect(page.locator("#tab-write")).toHaveClass(/\bon\b/);
    await expect(page.locator("#filePop")).toBeHidden();
    await expect(page.locator("#frameBanner")).toBeHidden();
    // Loading alone writes nothing.
    expect(await storedDoc(page)).toBeNull();
  });

  test("the Write tab starts at the account's next number and today's date", async ({ page }) => {
    await openApp(page, { accept: true });
    await expect(page.locator("#cNo")).toHaveValue("1001");
    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    });
    await expect(page.locator("#cDate")).toHaveValue(today);
  });
});

test.describe("frame", () => {
  test("tabs: exactly one tab and section are on, also after clicking the shown tab", async ({ page }) => {
    await openApp(page, { accept: true });
    for (const name of ["register", "accounts", "design", "layout", "settings", "settings", "write"]) {
      await tab(page, name).click();
      await expect(page.locator(".tabs [data-tab].on")).toHaveCount(1);
      await expect(tab(page, name)).toHaveClass(/\bon\b/);
      await expect(page.locator(".tab.on")).toHaveCount(1);
      await expect(page.locator(`#tab-${name}`)).toHaveCSS("display", "block");
      await expect(page.locator(`.tab:not(#tab-${name})`).first()).toHaveCSS("display", "none");
    }
    await tab(page, "settings").click();
    await expect(page.locator("#tab-settings h2")).toHaveText("Saved on this computer");
  });

  test("File menu opens and closes every way, and About opens from it", async ({ page }) => {
    await openApp(page, { accept: true });
    const file = page.locator("#btnFile");
    const pop = page.locator("#filePop");
    const open = async () => {
      await file.click();
      await expect(pop).toBeVisible();
      await expect(file).toHaveAttribute("aria-expanded", "true");
    };
    const closed = async () => {
      await expect(pop).toBeHidden();
      await expect(file).toHaveAttribute("aria-expanded", "false");
    };
    await open();
    await file.click();
    await closed();
    await open();
    await page.locator("main").click({ position: { x: 5, y: 5 } });
    await closed();
    await open();
    await page.keyboard.press("Escape");
    await closed();
    await open();
    const names = ["Export backup", "Import backup", "Import payments", "About Pennaloft"];
    await expect(pop.getByRole("menuitem")).toHaveCount(names.length);
    for (const [i, name] of names.entries()) await expect(pop.getByRole("menuitem").nth(i)).toHaveAccessibleName(name);
    await page.locator("#menuAbout").click();
    await closed();
    const about = page.locator("#aboutDlg");
    await expect(about).toBeVisible();
    await expect(about).toContainText("Version 1.0.0");
    await expect(about).toContainText("Publisher: Pennaloft");
    await page.keyboard.press("Escape");
    await expect(about).toBeHidden();
    await open();
    await page.locator("#menuAbout").click();
    await about.getByRole("button", { name: "Close" }).click();
    await expect(about).toBeHidden();
  });

  test("the File menu by keyboard alone: opens onto its items, arrows wrap, Escape returns to the button", async ({ page }) => {
    await openApp(page, { accept: true });
    const file = page.locator("#btnFile");
    const pop = page.locator("#filePop");
    const item = (name: string) => pop.getByRole("menuitem", { name });
    for (const key of ["Enter", " ", "ArrowDown"]) {
      await file.focus();
      await page.keyboard.press(key);
      await expect(pop, `${JSON.stringify(key)} opens the menu`).toBeVisible();
      await expect(item("Export backup")).toBeFocused();
      await page.keyboard.press("Escape");
      await expect(pop).toBeHidden();
      await expect(file).toBeFocused();
    }
    await page.keyboard.press("ArrowUp");
    await expect(item("About Pennaloft")).toBeFocused();
    await page.keyboard.press("ArrowDown");
    await expect(item("Export backup")).toBeFocused();
    await page.keyboard.press("End");
    await expect(item("About Pennaloft")).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(page.locator("#aboutDlg")).toBeVisible();
    await expect(pop).toBeHidden();
  });

  test("the File menu's highlight follows the arrows and the pointer, one item at a time", async ({ page }) => {
    await openApp(page, { accept: true });
    const items = page.locator("#filePop").getByRole("menuitem");
    // Which items are drawn highlighted: a fill of their own against the menu's white.
    const highlighted = () => items.evaluateAll((all) => all
      .filter((b) => getComputedStyle(b).backgroundColor !== "rgba(0, 0, 0, 0)")
      .map((b) => [b.id, getComputedStyle(b).backgroundColor, getComputedStyle(b).color]));
    const lit = (id: string) => [[id, "rgb(11, 61, 46)", "rgb(255, 255, 255)"]];
    await page.locator("#btnFile").focus();
    await page.keyboard.press("ArrowDown");
    expect(await highlighted()).toEqual(lit("menuExport"));
    for (const [key, id] of [
      ["ArrowDown", "menuImport"], ["ArrowDown", "menuImportPayments"], ["ArrowDown", "menuAbout"],
      ["ArrowDown", "menuExport"], ["ArrowUp", "menuAbout"], ["Home", "menuExport"], ["End", "menuAbout"],
    ] as const) {
      await page.keyboard.press(key);
      await expect(page.locator(`#${id}`), key).toBeFocused();
      expect(await highlighted(), `${key} to ${id}`).toEqual(lit(id));
    }
    // A menu opened by a click highlights nothing until the pointer or an arrow picks an item;
    // the pointer and the arrows then move the same highlight.
    await page.keyboard.press("Escape");
    await page.locator("#btnFile").click();
    expect(await highlighted()).toEqual([]);
    await page.locator("#menuImportPayments").hover();
    expect(await highlighted()).toEqual(lit("menuImportPayments"));
    await page.keyboard.press("ArrowDown");
    expect(await highlighted()).toEqual(lit("menuAbout"));
  });

  test("each File menu item shows its key, and the key does what the item does anywhere but under a dialog", async ({ page }) => {
    await openApp(page, { doc: docWith([{ id: "a1", name: "Harbor Studio" }]), accept: true });
    const cases = [
      ["menuExport", "Shift+Ctrl+S", "Control+Shift+S", "Control+Shift+KeyS"],
      ["menuImport", "Ctrl+O", "Control+O", "Control+KeyO"],
      ["menuImportPayments", "Ctrl+I", "Control+I", "Control+KeyI"],
    ] as const;
    await page.locator("#btnFile").click();
    for (const [id, shown, aria] of cases) {
      await expect(page.locator(`#${id} kbd`), id).toHaveText(shown);
      await expect(page.locator(`#${id}`)).toHaveAttribute("aria-keyshortcuts", aria);
    }
    // About has no key in GNOME's menus either.
    await expect(page.locator("#menuAbout kbd")).toHaveCount(0);
    await page.keyboard.press("Escape");

    // Every file chooser the page opens, by its input's id. One listener for the whole test: the
    // browser intercepts choosers only while one is registered, and a listener added just before
    // a key press can be in place too late for the chooser that key opens.
    const chosen: string[] = [];
    page.on("filechooser", (chooser) => void chooser.element().getAttribute("id").then((id) => chosen.push(String(id))));

    // Pressed from a box of the Register tab, each key reaches what its item would.
    await page.locator('.tabs [data-tab="register"]').click();
    await page.locator("#regSearch").focus();
    const download = page.waitForEvent("download");
    await page.keyboard.press("Control+Shift+KeyS");
    expect((await download).suggestedFilename()).toMatch(/^pennaloft-backup_.*\.json$/);
    for (const [keys, input] of [["Control+KeyO", "restoreFile"], ["Control+KeyI", "impFile"]] as const) {
      const before = chosen.length;
      await page.keyboard.press(keys);
      await expect.poll(() => chosen[before], { message: keys }).toBe(input);
    }

    // Under a dialog the keys start nothing, and the browser's own actions for them stay off.
    const chose = chosen.length;
    await page.evaluate(() => (document.getElementById("aboutDlg") as HTMLDialogElement).showModal());
    await page.evaluate(() => document.addEventListener("keydown", (e) => ((window as unknown as { last: boolean }).last = e.defaultPrevented)));
    for (const keys of ["Control+KeyO", "Control+KeyI"]) {
      await page.keyboard.press(keys);
      expect(await page.evaluate(() => (window as unknown as { last: boolean }).last), keys).toBe(true);
    }
    await page.keyboard.press("Escape");
    await page.locator("#cMemo").focus();
    expect(chosen.length).toBe(chose);
    await page.keyboard.press("Control+KeyO");
    await expect.poll(() => chosen.length).toBe(chose + 1);
    expect(chosen.at(-1)).toBe("restoreFile");
  });

  test("the tabs by keyboard: one stop for Tab, arrows move and show, Home and End, the selected one announced; a tab starts at its top", async ({ page }) => {
    await openApp(page, { accept: true });
    const tab = (name: string) => page.getByRole("tab", { name });
    await expect(page.locator('.tabs [role="tab"][tabindex="0"]')).toHaveCount(1);
    await tab("Write a check").focus();
    for (const [key, name, panel] of [
      ["ArrowRight", "Register", "#tab-register"], ["ArrowLeft", "Write a check", "#tab-write"], ["ArrowLeft", "Settings", "#tab-settings"],
      ["Home", "Write a check", "#tab-write"], ["End", "Settings", "#tab-settings"], ["ArrowRight", "Write a check", "#tab-write"],
    ] as const) {
      await page.keyboard.press(key);
      await expect(tab(name), key).toBeFocused();
      await expect(tab(name)).toHaveAttribute("aria-selected", "true");
      await expect(page.locator(panel)).toBeVisible();
      await expect(page.getByRole("tabpanel", { name })).toBeVisible();
    }
    await expect(page.locator('.tabs [aria-selected="true"]')).toHaveCount(1);

    await page.setViewportSize({ width: 900, height: 640 });
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await tab("Layout & alignment").click();
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBe(0);
  });

  test("the tour closed with Escape gives the focus back to where it was", async ({ page }) => {
    await openApp(page, { accept: true });
    await page.locator("#cMemo").focus();
    await page.evaluate(() => document.getElementById("btnTutorial")!.click());
    await expect(page.locator("#tutNext")).toBeFocused();
    await page.keyboard.press("Escape");
    await expect(page.locator("#tutCard")).toBeHidden();
    await expect(page.locator("#cMemo")).toBeFocused();
  });

  test("focus rings show on the dark header and are not clipped in the tab strip", async ({ page }) => {
    await openApp(page, { accept: true });
    await page.locator("#btnFile").focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    const ring = (selector: string) => page.locator(selector).evaluate((el) => {
      const s = getComputedStyle(el);
      return { style: s.outlineStyle, color: s.outlineColor, offset: parseFloat(s.outlineOffset) };
    });
    expect(await ring("#btnFile")).toEqual({ style: "solid", color: "rgb(61, 220, 132)", offset: 2 });
    // The tab list is one stop for Tab: the selected tab is where Shift+Tab comes back to.
    await page.locator('.tabs [data-tab="write"]').focus();
    await page.keyboard.press("Tab");
    await page.keyboard.press("Shift+Tab");
    await expect(page.locator('.tabs [data-tab="write"]')).toBeFocused();
    const tab = await ring('.tabs [data-tab="write"]');
    expect(tab.style).toBe("solid");
    expect(tab.offset).toBeLessThan(0);
  });

  test("shown inside a frame, the page says it is only a preview", async ({ page, origin }) => {
    await seed(page, JSON.stringify(docWith([{ id: "a1", name: "" }], { prefs: ACCEPTED_PREFS })));
    await page.goto(`${origin}/__frame`);
    const inner = page.frameLocator("iframe");
    await expect(inner.locator("#frameBanner")).toBeVisible();
    await expect(inner.locator("#frameBanner")).toHaveText(
      "You're looking at a preview. Printing and saving don't work here. Download Pennaloft-Setup.exe and install it.",
    );
  });
});

test.describe("accounts", () => {
  const three = docWith([
    { id: "a1", name: "First", acct: "123" },
    { id: "a2", name: "Second", acct: "99887766" },
    { id: "a3", name: "Third" },
  ]);

  test("switching from the picker and from the list", async ({ page }) => {
    await openAccounts(page, { doc: three });
    await expect(page.locator("#acctList small")).toHaveText([
      "Next check 1001 · acct ending 123",
      "Next check 1001 · acct ending 7766",
      "Next check 1001",
    ]);
    await page.locator("#acctSelect").selectOption("a3");
    await expect(acctField(page, "name")).toHaveValue("Third");
    await expect(page.locator("#acctList button.on")).toContainText("Third");
    expect((await storedDoc(page)).activeId).toBe("a3");
    await page.locator("#acctList button", { hasText: "Second" }).locator("small").click();
    await expect(page.locator("#acctSelect")).toHaveValue("a2");
    await expect(acctField(page, "name")).toHaveValue("Second");
    expect((await storedDoc(page)).activeId).toBe("a2");
  });

  test("edits are coerced and saved at once", async ({ page }) => {
    await openAccounts(page);
    await acctField(page, "name").fill("Acme Co.");
    await expect(page.locator("#acctSelect option")).toHaveText(["Acme Co."]);
    await acctField(page, "acct").fill("12 34-5678");
    await expect(acctField(page, "acct")).toHaveValue("12 34-5678"); // shown as typed until refilled
    await expect(page.locator("#acctList small")).toHaveText("Next check 1001 · acct ending 5678");
    const stored = (await storedDoc(page)).accounts[0];
    expect(stored).toMatchObject({ name: "Acme Co.", acct: "12345678" });
  });

  test("routing number keeps digits and says whether the checksum passes", async ({ page }) => {
    await openAccounts(page);
    const hint = page.locator("#routingHint");
    for (const [typed, stored, text, cls] of [
      ["123456780", "123456780", "Checksum passes.", "hint ok"],
      ["123456789", "123456789", "Doesn't pass the routing checksum.", "hint bad"],
      ["1234-5678", "12345678", "Doesn't pass the routing checksum.", "hint bad"],
      ["", "", "", "hint"],
    ]) {
      await acctField(page, "routing").fill(typed!);
      await expect(hint).toHaveText(text!);
      await expect(hint).toHaveAttribute("class", cls!);
      expect((await storedDoc(page)).accounts[0].routing).toBe(stored);
    }
  });

  test("next check number is a whole number of at least 1, copied to the Write tab", async ({ page }) => {
    await openAccounts(page);
    for (const [typed, stored] of [["2.9", 2], ["-4", 1], ["", 1], ["1500", 1500]] as const) {
      await acctField(page, "nextNo").fill(typed);
      expect((await storedDoc(page)).accounts[0].nextNo).toBe(stored);
      await expect(page.locator("#acctList small")).toHaveText(`Next check ${stored}`);
      await expect(page.locator("#cNo")).toHaveValue(String(stored));
    }
    await acctField(page, "nextNo").fill("");
    await expect(acctField(page, "nextNo")).toHaveValue(""); // the field is not rewritten
  });

  test("Add account copies the layout deeply and starts fresh otherwise", async ({ page }) => {
    const source = {
      id: "a1", name: "Shop", acct: "5555", nextNo: 2001, slot: 2, layout: "custom", stock: "blank",
      custom: { W: 7, H: 3, x: 0.5, y: 1 }, offX: 0.1, fontPt: 10, valueFont: "Lora", logo: "data:image/png;base64,AA",
      fieldsBy: { custom: { date: { x: 5, y: 0.5 } } }, texts: [{ id: "t1", text: "Hi" }], labels: { memo: "FOR" },
    };
    await openAccounts(page, { doc: docWith([source]) });
    await page.locator("#btnAddAcct").click();
    const name = acctField(page, "name");
    await expect(name).toHaveValue("New account");
    await expect(name).toBeFocused();
    expect(await name.evaluate((el: HTMLInputElement) => el.value.slice(el.selectionStart!, el.selectionEnd!))).toBe("New account");
    await expect(page.locator("#acctSelect option:checked")).toHaveText("New account");
    await expect(page.locator("#acctList button.on")).toContainText("New account");

    const doc = await storedDoc(page);
    const added = doc.accounts[1];
    expect(doc.activeId).toBe(added.id);
    expect(added).toMatchObject({
      layout: "custom", stock: "blank", custom: source.custom, offX: 0.1, fontPt: 10, valueFont: "Lora",
      fieldsBy: source.fieldsBy, nextNo: 1001, slot: 0, acct: "", logo: null, texts: [],
    });
    expect(added.labels.memo).toBe("MEMO");

    // The copy shares nothing: moving a field on the new account leaves the old one alone.
    await page.evaluate(() => {
      const input = document.createElement("input");
      input.dataset.fx = "date";
      input.dataset.axis = "x";
      document.querySelector("#tab-accounts")!.append(input);
    });
    await page.locator('#tab-accounts [data-fx="date"]').fill("6.25");
    const after = await storedDoc(page);
    expect(after.accounts[1].fieldsBy.custom.date.x).toBe(6.25);
    expect(after.accounts[0].fieldsBy.custom.date.x).toBe(5);
  });

  test("Delete asks with the number of checks, voids counted, and the first account takes over", async ({ page }) => {
    const checks = [
      { id: "c1", acctId: "a2", no: "1", status: "printed" },
      { id: "c2", acctId: "a2", no: "2", status: "void" },
      { id: "c3", acctId: "a3", no: "3", status: "printed" },
      { id: "c4", acctId: "a1", no: "4", status: "printed" },
    ];
    await openAccounts(page, { doc: { ...three, activeId: "a2", checks } });
    const alerts = answerDialogs(page);
    await page.locator("#btnDelAcct").click();
    const asked = await answerQuestion(page, true);
    expect(asked.text).toBe("Delete Second and its 2 recorded checks? Download a backup first if you might need it.");
    expect(asked).toMatchObject({ title: "Delete Second and its 2 recorded checks?", confirm: "Delete Account", destructive: true });
    let doc = await storedDoc(page);
    expect(doc.accounts.map((a: { id: string }) => a.id)).toEqual(["a1", "a3"]);
    expect(doc.activeId).toBe("a1");
    expect(doc.checks.map((c: { id: string }) => c.id)).toEqual(["c3", "c4"]);
    await expect(acctField(page, "name")).toHaveValue("First");

    await page.locator("#acctSelect").selectOption("a3");
    await page.locator("#btnDelAcct").click();
    expect((await answerQuestion(page, true)).text).toBe("Delete Third and its 1 recorded check? Download a backup first if you might need it.");

    await page.locator("#btnDelAcct").click();
    await expect.poll(() => alerts).toEqual(["You need at least one account. Rename this one instead."]);
    await expect(page.locator("#askDlg")).toBeHidden();
    doc = await storedDoc(page);
    expect(doc.accounts).toHaveLength(1);
  });

  test("a refused question deletes nothing; no checks means no clause", async ({ page }) => {
    await openAccounts(page, { doc: three });
    await page.locator("#btnDelAcct").click();
    expect((await answerQuestion(page, false)).text).toBe("Delete First? Download a backup first if you might need it.");
    await expect(page.locator("#acctSelect option")).toHaveCount(3);
    expect((await storedDoc(page)).accounts).toHaveLength(3);
  });
});

test("the page's web fonts are declared once each and load under the policy", async ({ page, origin }) => {
  await openApp(page, { accept: true });
  const faces = await page.evaluate(async () => {
    const declared = [...document.fonts].filter((f) => !f.family.startsWith('"SV') && !f.family.startsWith("SV"));
    const loaded = await Promise.all(
      ['700 12px "Courier Prime"', 'italic 400 12px "Lora"', '600 12px "Public Sans"'].map((f) => document.fonts.load(f)),
    );
    return {
      declared: declared.map((f) => `${f.family.replace(/"/g, "")} ${f.weight} ${f.style} ${f.display}`),
      loaded: loaded.map((list) => list.length),
    };
  });
  expect(faces.declared).toHaveLength(23);
  expect(new Set(faces.declared).size).toBe(23);
  expect(faces.declared.every((f) => f.endsWith(" swap"))).toBe(true);
  expect(faces.loaded).toEqual([1, 1, 1]);
  const notice = await (await page.request.get(`${origin}/OFL.txt`)).text();
  expect(notice).toMatch(/^The font files in the fonts\/ folder .* SIL Open Font License, Version 1\.1/);
  expect(notice).toContain("SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007");
});

test("account identifiers stored as numbers still switch accounts", async ({ page }) => {
  await openAccounts(page, { doc: docWith([{ id: 1, name: "One" }, { id: 2, name: "Two" }], { activeId: 1 }) });
  await page.locator("#acctSelect").selectOption("2");
  await expect(acctField(page, "name")).toHaveValue("Two");
  await expect(page.locator("#acctList button.on")).toContainText("Two");
  await acctField(page, "addr1").fill("2 Second St");
  const doc = await storedDoc(page);
  expect(doc.activeId).toBe(2);
  expect(doc.accounts.map((a: { addr1: string }) => a.addr1)).toEqual(["", "2 Second St"]);
});
