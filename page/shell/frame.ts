// The page's frame: tabs, File menu, About, the account picker and list, and the fills that
// bring every form in line with the active account.
import { esc } from "../state/arith";
import { A, S, save } from "../state/store";
import { sameId } from "../state/doc";
import { FORMATS, FORMAT_ORDER, topsFor } from "../compose/geometry";
import { renderPreview } from "../records/preview";
import { msg, renderPayees } from "../records/write";
import { renderRegister } from "../records/register";
import { routingHint } from "../editors/accounts";
import { fontOptions, renderFontList, renderTexts } from "../editors/design";
import { layoutVis, micrStatus, renderFieldTable } from "../editors/layout";
import { all, byId, maybeId } from "./dom";

export function renderAcctSelect(): void {
  const select = byId<HTMLSelectElement>("acctSelect");
  select.innerHTML = S.accounts
    .map((a) => `<option value="${esc(a.id)}"${sameId(a.id, S.activeId) ? " selected" : ""}>${esc(a.name)}</option>`)
    .join("");
  select.value = String(A().id);
  const list = maybeId("acctList");
  if (!list) return;
  list.innerHTML = S.accounts
    .map((a) => {
      const acct = String(a.acct ?? "");
      const ending = acct ? ` · acct ending ${esc(acct.slice(-4))}` : "";
      const on = sameId(a.id, S.activeId) ? ' class="on"' : "";
      return `<button type="button" data-acct="${esc(a.id)}"${on}>${esc(a.name)}<small>Next check ${esc(a.nextNo)}${ending}</small></button>`;
    })
    .join("");
}

function showThumb(id: string, src: string | null | undefined): void {
  const img = maybeId<HTMLImageElement>(id);
  if (!img) return;
  if (src) {
    img.src = src;
    img.hidden = false;
  } else {
    img.hidden = true;
    img.removeAttribute("src");
  }
}

function shown(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

export function fillForms(): void {
  const a = A();
  const fonts = fontOptions();
  for (const sel of all<HTMLSelectElement>("select.fontsel")) sel.innerHTML = fonts;
  const formats = FORMAT_ORDER.map((k) => `<option value="${esc(k)}">${esc(FORMATS[k].name)}</option>`).join("");
  for (const sel of all<HTMLSelectElement>("select.fmtsel")) sel.innerHTML = formats;
  for (const el of all<HTMLInputElement>("[data-logo]")) el.value = shown(a.logoPos[el.dataset.logo as "x"]);
  for (const el of all<HTMLInputElement>("[data-lbl]")) el.value = shown(a.labels[el.dataset.lbl!]);
  showThumb("logoThumb", a.logo);
  renderFontList();
  for (const el of all<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>("[data-a]")) {
    const value = a[el.dataset.a!];
    if (el instanceof HTMLInputElement && el.type === "checkbox") el.checked = !!value;
    else el.value = shown(value);
  }
  const tops = topsFor(a);
  for (const el of all<HTMLInputElement>("[data-sec]")) el.value = shown(tops[Number(el.dataset.sec)]);
  for (const el of all<HTMLInputElement>("[data-cust]")) el.value = shown(a.custom[el.dataset.cust as "W"]);
  renderFieldTable();
  showThumb("sigThumb", a.signature);
  const map = S.micrMap;
  const micrT = maybeId<HTMLInputElement>("micrT");
  const micrO = maybeId<HTMLInputElement>("micrO");
  if (micrT) micrT.value = map?.t ?? "A";
  if (micrO) micrO.value = map?.o ?? "C";
  layoutVis();
  routingHint();
  micrStatus();
}

export function renderAll(): void {
  renderAcctSelect();
  fillForms();
  renderTexts();
  const cNo = maybeId<HTMLInputElement>("cNo");
  if (cNo) cNo.value = String(A().nextNo);
  renderPreview();
  renderRegister();
  renderPayees();
}

export function selectTab(name: string): void {
  for (const b of all<HTMLButtonElement>(".tabs [data-tab]")) b.classList.toggle("on", b.dataset.tab === name);
  for (const s of all(".tab")) s.classList.toggle("on", s.id === `tab-${name}`);
  if (name === "write" || name === "design") renderPreview();
  else if (name === "register") renderRegister();
}

export function closeFileMenu(): void {
  byId("filePop").hidden = true;
  byId("btnFile").setAttribute("aria-expanded", "false");
}

function switchAccount(id: string): void {
  // The control gives text; keep the account's own identifier as stored.
  S.activeId = S.accounts.find((a) => sameId(a.id, id))?.id ?? id;
  save();
  renderAll();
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

export function bindFrame(): void {
  for (const b of all<HTMLButtonElement>(".tabs [data-tab]")) {
    b.addEventListener("click", () => selectTab(b.dataset.tab!));
  }
  byId<HTMLSelectElement>("acctSelect").addEventListener("change", (e) => {
    switchAccount((e.target as HTMLSelectElement).value);
    msg("");
  });
  maybeId("acctList")?.addEventListener("click", (e) => {
    const target = (e.target as Element).closest<HTMLElement>("[data-acct]");
    if (target) switchAccount(target.dataset.acct!);
  });

  const fileButton = byId("btnFile");
  const pop = byId("filePop");
  fileButton.addEventListener("click", (e) => {
    e.stopPropagation();
    pop.hidden = !pop.hidden;
    fileButton.setAttribute("aria-expanded", pop.hidden ? "false" : "true");
  });
  document.addEventListener("click", (e) => {
    if (!(e.target instanceof Element) || !e.target.closest(".file-menu")) closeFileMenu();
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") closeFileMenu();
  });
  byId("menuExport").addEventListener("click", () => {
    closeFileMenu();
    maybeId("btnBackup")?.click();
  });
  byId("menuImport").addEventListener("click", () => {
    closeFileMenu();
    maybeId("btnRestore")?.click();
  });
  byId("menuAbout").addEventListener("click", () => {
    closeFileMenu();
    const about = byId<HTMLDialogElement>("aboutDlg");
    if (!about.open) about.showModal();
  });
}
