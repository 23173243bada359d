// The page in the window's own sizes, its smallest (900 × 640) and the one it opens at
// (1180 × 820): no text cut off or running out of its box on any tab, the previews beside their
// forms, and the Write tab's buttons staying put while the form's texts grow and messages come.
import type { Page } from "@playwright/test";
import { docWith, expect, openApp, test } from "../fixtures";

const SIZES = [
  { width: 900, height: 640 },
  { width: 1180, height: 820 },
];

const DOC = docWith(
  [
    {
      id: "a1", name: "Harbor Street Design Studio LLC", stock: "blank", routing: "011000015", acct: "123456789",
      nextNo: 1004, layout: "middle", bank: "First Harbor Savings Bank",
    },
    { id: "a2", name: "Household", stock: "preprinted", layout: "wallet" },
  ],
  {
    checks: [{
      id: "c1", acctId: "a1", no: "1001", date: "2026-03-02", payee: "Globex Corporation International", amountCents: 125000,
      memo: "Invoice 2291", address: "", itemsText: "", status: "printed", printedAt: "2026-03-02T10:00:00.000Z",
    }],
  },
);

interface Overflow {
  what: string;
  text: string;
  needs: number;
  has: number;
}

/**
 * Every shown element of the page whose text does not fit: a select whose longest choice is wider
 * than the room beside its arrow, a box whose value or placeholder is wider than the box, an
 * element whose own text runs out of it or is clipped by it, and anything that scrolls sideways.
 */
function overflows(page: Page): Promise<Overflow[]> {
  return page.evaluate(() => {
    const found: Overflow[] = [];
    const name = (el: Element) => `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ""}${el.getAttribute("data-a") ? `[data-a=${el.getAttribute("data-a")}]` : ""}`;
    const shown = (el: Element) => el.getClientRects().length > 0 && getComputedStyle(el).visibility === "visible";
    const probe = document.createElement("span");
    probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;left:0;top:0";
    document.body.append(probe);
    const textWidth = (el: Element, text: string) => {
      const s = getComputedStyle(el);
      probe.style.font = s.font;
      probe.style.letterSpacing = s.letterSpacing;
      probe.textContent = text;
      return probe.getBoundingClientRect().width;
    };
    const room = (el: Element) => {
      const s = getComputedStyle(el);
      return el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    };
    const add = (el: Element, text: string, needs: number, has: number) => {
      if (needs > has + 0.5) found.push({ what: name(el), text: text.trim().slice(0, 60), needs: Math.ceil(needs), has: Math.floor(has) });
    };
    const root = document.documentElement;
    add(root, "the page scrolls sideways", root.scrollWidth, root.clientWidth);
    for (const el of document.querySelectorAll("#app *, dialog[open] *")) {
      if (!shown(el)) continue;
      // A text area wraps what is typed; its rows are its own business.
      if (el instanceof HTMLTextAreaElement) continue;
      if (el instanceof HTMLSelectElement) {
        for (const option of el.options) add(el, option.text, textWidth(el, option.text), room(el));
        continue;
      }
      if (el instanceof HTMLInputElement && !["checkbox", "radio", "file", "color", "range", "hidden"].includes(el.type)) {
        const text = el.value || el.placeholder;
        if (text && el.type !== "date") add(el, text, textWidth(el, text), room(el));
        continue;
      }
      const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim());
      const s = getComputedStyle(el);
      if (own.length && s.display !== "inline") {
        const box = el.getBoundingClientRect();
        for (const node of own) {
          const range = document.createRange();
          range.selectNodeContents(node);
          const r = range.getBoundingClientRect();
          add(el, node.textContent!, Math.max(box.right, r.right) - box.left, box.right - box.left);
          add(el, node.textContent!, box.right - Math.min(box.left, r.left), box.right - box.left);
        }
      }
      // A box that scrolls or clips sideways hides part of what is in it.
      if (s.overflowX !== "visible" && el.scrollWidth > el.clientWidth + 1 && el.textContent!.trim()) {
        add(el, `clips or scrolls: ${el.textContent!}`, el.scrollWidth, el.clientWidth);
      }
    }
    probe.remove();
    return found;
  });
}

async function showTab(page: Page, tab: string): Promise<void> {
  await page.locator(`.tabs [data-tab="${tab}"]`).click();
  await expect(page.locator(`#tab-${tab}`)).toBeVisible();
}

for (const size of SIZES) {
  test(`at ${size.width} × ${size.height} no text is cut off or runs out of its box, on any tab or in the File menu`, async ({ page }) => {
    await page.setViewportSize(size);
    await openApp(page, { doc: DOC, accept: true });
    await page.evaluate(() => document.fonts.ready);
    // One extra text line, so that the Design tab shows its row of selects too.
    await showTab(page, "design");
    await page.getByRole("button", { name: "Add text line" }).click();
    for (const tab of ["write", "register", "accounts", "design", "layout", "settings"]) {
      await showTab(page, tab);
      expect.soft(await overflows(page), tab).toEqual([]);
    }
    await page.locator("#btnFile").click();
    expect.soft(await overflows(page), "File menu").toEqual([]);
    // The account picker shows the other account's name whole too.
    await page.keyboard.press("Escape");
    await page.locator("#acctSelect").selectOption("a2");
    expect.soft(await overflows(page), "second account").toEqual([]);
  });
}

test("at the smallest window the previews stay beside their forms, whole and in view", async ({ page }) => {
  await page.setViewportSize({ width: 900, height: 640 });
  await openApp(page, { doc: DOC, accept: true });
  for (const [tab, form] of [["write", ".write-form"], ["design", ".design-col"]] as const) {
    await showTab(page, tab);
    const formBox = (await page.locator(`#tab-${tab} ${form}`).boundingBox())!;
    const preview = (await page.locator(`#tab-${tab} .preview-wrap`).boundingBox())!;
    expect(preview.x, tab).toBeGreaterThanOrEqual(formBox.x + formBox.width);
    expect(preview.x + preview.width, tab).toBeLessThanOrEqual(900);
    expect(preview.y, tab).toBeLessThan(formBox.y + 80);
    expect(preview.y + preview.height, tab).toBeLessThanOrEqual(640);
    // Big enough to read the check by: more than a third of the window's width.
    expect(preview.width, tab).toBeGreaterThan(300);
  }
  // Scrolled down to the Write tab's buttons, the preview is still in view beside them.
  await showTab(page, "write");
  await page.locator("#btnPrint").scrollIntoViewIfNeeded();
  await expect(page.locator("#tab-write .preview-wrap")).toBeInViewport({ ratio: 1 });
});

for (const size of SIZES) {
  test(`at ${size.width} × ${size.height} the Write tab's buttons stay where they are while the form's texts grow and messages come`, async ({ page }) => {
    await page.setViewportSize(size);
    await openApp(page, { doc: DOC, accept: true });
    // In page coordinates: a message may scroll the page to show itself, which is no jump.
    const buttons = () => page.locator("#tab-write .actions button").evaluateAll((all) => all.map((b) => {
      const r = b.getBoundingClientRect();
      return { id: b.id, x: Math.round(r.x + scrollX), y: Math.round(r.y + scrollY), w: Math.round(r.width), h: Math.round(r.height) };
    }));
    const start = await buttons();
    const payee = "Northwind Traders Cooperative Association of the Pacific Northwest";
    await page.locator("#cPayee").pressSequentially(payee);
    expect(await buttons(), "a long payee").toEqual(start);
    // The longest amount in words a check carries, then amounts no check can carry.
    for (const amount of ["777777777.77", "1000000000", "7777777777777777777777"]) {
      await page.locator("#cAmount").fill("");
      await page.locator("#cAmount").pressSequentially(amount);
      await expect(page.locator("#cWords")).not.toHaveText("");
      expect(await buttons(), amount).toEqual(start);
    }
    await expect(page.locator("#cWords")).toHaveText("That amount is too large for one check.");
    // A refusal, another, and the line empty again.
    await page.locator("#btnPrint").click();
    await expect(page.locator("#formMsg")).toHaveText("That amount is too large for one check.");
    expect(await buttons(), "a refusal").toEqual(start);
    await page.locator("#cAmount").fill("1250");
    await page.locator("#cDate").fill("");
    await page.locator("#btnPrint").click();
    await expect(page.locator("#formMsg")).toHaveText("Pick a date.");
    expect(await buttons(), "another refusal").toEqual(start);
    await page.locator("#cDate").fill("2026-03-09");
    await expect(page.locator("#formMsg")).toHaveText("");
    expect(await buttons(), "the message gone").toEqual(start);
  });
}
