// The page's frame: tabs, File menu, About, the account picker and list.
import { esc } from "../state/arith";
import { A, commit, S } from "../state/store";
import { sameId } from "../state/doc";
import { FORMATS, FORMAT_ORDER } from "../compose/geometry";
import { messageEvent } from "../records/form";
import { all, byId } from "./dom";
import { hasHost, invoke } from "./host";
import { renderPreview, renderRegister } from "./render";

export function renderAcctSelect(): void {
  const select = byId<HTMLSelectElement>("acctSelect");
  select.innerHTML = S.accounts
    .map((a) => `<option value="${esc(a.id)}"${sameId(a.id, S.activeId) ? " selected" : ""}>${esc(a.name)}</option>`)
    .join("");
  select.value = String(A().id);
  byId("acctList").innerHTML = S.accounts
    .map((a) => {
      const acct = String(a.acct ?? "");
      const ending = acct ? ` · acct ending ${esc(acct.slice(-4))}` : "";
      const on = sameId(a.id, S.activeId) ? ' class="on"' : "";
      return `<button type="button" data-acct="${esc(a.id)}"${on}>${esc(a.name)}<small>Next check ${esc(a.nextNo)}${ending}</small></button>`;
    })
    .join("");
}

/** The format selects' options; they come before the values that pick among them. */
export function fillFormatOptions(): void {
  const formats = FORMAT_ORDER.map((k) => `<option value="${esc(k)}">${esc(FORMATS[k].name)}</option>`).join("");
  for (const sel of all<HTMLSelectElement>("select.fmtsel")) sel.innerHTML = formats;
}

export function selectTab(name: string): void {
  for (const b of all<HTMLButtonElement>(".tabs [data-tab]")) {
    const on = b.dataset.tab === name;
    b.classList.toggle("on", on);
    b.setAttribute("aria-selected", String(on));
    // One stop for Tab in the tab list; the arrows move within it.
    b.tabIndex = on ? 0 : -1;
  }
  for (const s of all(".tab")) s.classList.toggle("on", s.id === `tab-${name}`);
  // Another tab is another page: it starts at its top, not where the last one was scrolled to.
  window.scrollTo(0, 0);
  messageEvent({ kind: "tab" });
  if (name === "write" || name === "design") renderPreview();
  else if (name === "register") renderRegister();
}

export function closeFileMenu(): void {
  byId("filePop").hidden = true;
  byId("btnFile").setAttribute("aria-expanded", "false");
}

function menuItems(): HTMLButtonElement[] {
  return all<HTMLButtonElement>("#filePop [role=menuitem]");
}

/**
 * The File menu's items and their keys, shown beside each item as GNOME menus show an accelerator.
 * `label` is written as GTK writes an accelerator; `aria` as aria-keyshortcuts names the keys.
 */
interface MenuKey {
  item: string;
  key: string;
  shift: boolean;
  label: string;
  aria: string;
}

const MENU_KEYS: readonly MenuKey[] = [
  // Saving a copy elsewhere; the document itself is saved on every change, so Ctrl+S has nothing to do.
  { item: "menuExport", key: "s", shift: true, label: "Shift+Ctrl+S", aria: "Control+Shift+S" },
  { item: "menuImport", key: "o", shift: false, label: "Ctrl+O", aria: "Control+O" },
  { item: "menuImportPayments", key: "i", shift: false, label: "Ctrl+I", aria: "Control+I" },
];

function showMenuKeys(): void {
  for (const k of MENU_KEYS) {
    const item = byId(k.item);
    item.setAttribute("aria-keyshortcuts", k.aria);
    const shown = document.createElement("kbd");
    shown.textContent = k.label;
    // aria-keyshortcuts tells it; the text beside the name would only lengthen the item's name.
    shown.setAttribute("aria-hidden", "true");
    item.append(shown);
  }
}

/** A menu's key pressed anywhere runs its item, unless a dialog holds the page. */
function menuShortcut(e: KeyboardEvent): void {
  if (!e.ctrlKey || e.altKey || e.metaKey || e.repeat || e.defaultPrevented) return;
  const k = MENU_KEYS.find((m) => m.key === e.key.toLowerCase() && m.shift === e.shiftKey);
  if (!k) return;
  e.preventDefault();
  if (document.querySelector("dialog[open]")) return;
  byId(k.item).click();
}

function openFileMenu(focus: "first" | "last" | "none"): void {
  byId("filePop").hidden = false;
  byId("btnFile").setAttribute("aria-expanded", "true");
  const items = menuItems();
  if (focus !== "none") items[focus === "first" ? 0 : items.length - 1]?.focus();
}

/** A menu's keys: arrows move and wrap, Home and End jump, Escape closes back onto the button. */
function menuKeys(e: KeyboardEvent): void {
  const items = menuItems();
  const at = items.indexOf(document.activeElement as HTMLButtonElement);
  const move: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 };
  if (e.key in move) {
    e.preventDefault();
    items[(move[e.key]! + items.length) % items.length]?.focus();
  } else if (e.key === "Escape") {
    e.preventDefault();
    closeFileMenu();
    byId("btnFile").focus();
  } else if (e.key === "Tab") {
    closeFileMenu();
  }
}

function switchAccount(id: string): void {
  // The control gives text; keep the account's own identifier as stored.
  commit((doc) => {
    doc.activeId = doc.accounts.find((a) => sameId(a.id, id))?.id ?? id;
  }, ["accounts"]);
  messageEvent({ kind: "account" });
}

/** A page shown inside another page's frame cannot print or save; say so. */
export function frameBannerTest(): void {
  let framed: boolean;
  try {
    framed = window.self !== window.top;
  } catch {
    framed = true;
  }
  if (framed) byId("frameBanner").hidden = false;
}

/** The tab list's keys: arrows move to the next or previous tab and show it, Home and End to the ends. */
function tabKeys(e: KeyboardEvent): void {
  const tabs = all<HTMLButtonElement>(".tabs [data-tab]");
  const at = tabs.indexOf(document.activeElement as HTMLButtonElement);
  if (at < 0) return;
  const to: Record<string, number> = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 };
  if (!(e.key in to)) return;
  e.preventDefault();
  const tab = tabs[(to[e.key]! + tabs.length) % tabs.length]!;
  tab.focus();
  tab.click();
}

export function bindFrame(): void {
  for (const b of all<HTMLButtonElement>(".tabs [data-tab]")) {
    b.addEventListener("click", () => selectTab(b.dataset.tab!));
    b.setAttribute("aria-controls", `tab-${b.dataset.tab}`);
    b.id = `tabbtn-${b.dataset.tab}`;
    b.setAttribute("aria-selected", String(b.classList.contains("on")));
    b.tabIndex = b.classList.contains("on") ? 0 : -1;
  }
  for (const panel of all(".tab")) {
    panel.setAttribute("role", "tabpanel");
    panel.setAttribute("aria-labelledby", `tabbtn-${panel.id.replace(/^tab-/, "")}`);
  }
  document.querySelector(".tabs")?.addEventListener("keydown", (e) => tabKeys(e as KeyboardEvent));
  byId<HTMLSelectElement>("acctSelect").addEventListener("change", (e) => {
    switchAccount((e.target as HTMLSelectElement).value);
  });
  byId("acctList").addEventListener("click", (e) => {
    const target = (e.target as Element).closest<HTMLElement>("[data-acct]");
    if (target) switchAccount(target.dataset.acct!);
  });

  const fileButton = byId("btnFile");
  const pop = byId("filePop");
  fileButton.addEventListener("click", (e) => {
    e.stopPropagation();
    // A click from the keyboard (Enter, Space) opens onto the first item, as menus do.
    if (pop.hidden) openFileMenu(e.detail === 0 ? "first" : "none");
    else closeFileMenu();
  });
  fileButton.addEventListener("keydown", (e) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      openFileMenu(e.key === "ArrowDown" ? "first" : "last");
    }
  });
  pop.addEventListener("keydown", menuKeys);
  // The pointer and the arrows move one highlight, as in a desktop menu.
  pop.addEventListener("pointermove", (e) => {
    const item = (e.target as Element).closest<HTMLButtonElement>("[role=menuitem]");
    if (item && document.activeElement !== item) item.focus({ preventScroll: true });
  });
  showMenuKeys();
  document.addEventListener("keydown", menuShortcut);
  document.addEventListener("click", (e) => {
    if (!(e.target instanceof Element) || !e.target.closest(".file-menu")) closeFileMenu();
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") closeFileMenu();
  });
  byId("menuExport").addEventListener("click", () => {
    closeFileMenu();
    byId("btnBackup").click();
  });
  byId("menuImport").addEventListener("click", () => {
    closeFileMenu();
    byId("btnRestore").click();
  });
  byId("menuImportPayments").addEventListener("click", () => {
    closeFileMenu();
    byId("btnImport").click();
  });
  byId("menuAbout").addEventListener("click", () => {
    closeFileMenu();
    const about = byId<HTMLDialogElement>("aboutDlg");
    const showOwn = () => {
      if (!about.open) about.showModal();
    };
    // The desktop's own About dialog, with the licences and credits; the page's stands in for it.
    if (hasHost()) invoke("show_about").catch(showOwn);
    else showOwn();
  });
}
