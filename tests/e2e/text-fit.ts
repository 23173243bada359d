// What of the page's text does not fit its box, asked of the page itself: the page tests run it
// in Chromium, the app tests in the program's own WebKit, so it keeps to what both engines do
// alike and refers to nothing outside its body (it is sent to the page as its source text).
export interface Overflow {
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
export function overflowsInPage(): Overflow[] {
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
}
