// Start-up: bind every handler, register each feature's renders with the render module, load
// the state document, fill the page, then the terms or the tour, then the fonts that the
// preview waits for. This is the one file that knows every feature.
import { flushSave, load, onCommit, onSaveState, onStoreProblems, startOver } from "./state/store";
import { showSaveState } from "./shell/save-state";
import { today } from "./state/arith";
import { bindDispatcher, fillBoundControls } from "./shell/dispatch";
import { bindFrame, fillFormatOptions, frameBannerTest, renderAcctSelect } from "./shell/frame";
import { byId } from "./shell/dom";
import { askWith, frameReady, prepareStorage, useDesktopTexts } from "./shell/host";
import { addFormFill, documentReplaced, onDocumentReplaced, redrawTouched, registerRenderer, renderPreview } from "./shell/render";
import { bindTerms, openTerms, termsAccepted } from "./shell/terms";
import { prefs } from "./shell/prefs";
import { bindTour, startTutorial } from "./shell/tour";
import { ask, bindAsk } from "./shell/ask";
import { bindAccounts, routingHint } from "./editors/accounts";
import { bindDesign, fillFontOptions, registerFonts, renderFontList, renderTexts, showLogo } from "./editors/design";
import { bindLayout, layoutVis, micrStatus, renderFieldTable, showMicrHint, showSignature } from "./editors/layout";
import { bindPhotoAlign, photoVis } from "./editors/photo-align";
import { bindWrite, renderPayees, showNextNo } from "./records/write";
import { renderPreview as renderWritePreview } from "./records/write-preview";
import { bindRegister, renderRegister } from "./records/register";
import { bindRun, renderRunInfo, renderRunList } from "./records/run-view";
import { bindBackup } from "./records/backup";
import { bindCopies } from "./records/copies";
import { bindPositivePay, renderPositivePay } from "./records/positive-pay-dialog";
import { bindImport } from "./records/import-dialog";
import { bindPreview, previewContainers } from "./compose/fit";
import { bindDrag } from "./editors/preview-drag";
import { registerMicr, registerScaleMicr } from "./compose/micr";

function registerRenders(): void {
  registerRenderer("acctSelect", renderAcctSelect);
  registerRenderer("texts", renderTexts);
  registerRenderer("checkNo", showNextNo);
  // The run's line tells where the run will print, so it follows every edit as the preview does.
  registerRenderer("preview", () => {
    renderWritePreview();
    renderRunInfo();
  });
  registerRenderer("register", renderRegister);
  registerRenderer("payees", renderPayees);
  registerRenderer("routingHint", routingHint);
  registerRenderer("micrHint", showMicrHint);
  registerRenderer("run", renderRunList);
  registerRenderer("controls", fillBoundControls);
  registerRenderer("fieldTable", renderFieldTable);
  registerRenderer("images", () => {
    showLogo();
    showSignature();
    photoVis();
  });
  registerRenderer("ppDialog", renderPositivePay);
  onCommit(redrawTouched);
  onSaveState(showSaveState);

  // Select options first, so that the values filled next find their option.
  addFormFill(fillFontOptions);
  addFormFill(fillFormatOptions);
  addFormFill(renderFontList);
  addFormFill(fillBoundControls);
  addFormFill(showLogo);
  addFormFill(renderFieldTable);
  addFormFill(showSignature);
  addFormFill(showMicrHint);
  addFormFill(layoutVis);
  addFormFill(photoVis);
  addFormFill(routingHint);
  addFormFill(micrStatus);

  // Fonts finish loading after the first fill; each ends in a fresh preview.
  onDocumentReplaced(() => {
    void Promise.allSettled([registerMicr(), registerFonts()]).then(() => renderPreview());
  });
}

function reportStoreProblems(): void {
  onStoreProblems({
    saveRefused: () => window.alert("Pennaloft couldn't save. Use File > Export backup to keep a copy."),
    keptAside: (name) =>
      window.alert(
        "Pennaloft couldn't read the data it had saved, so it started with a new set of accounts. " +
          `A copy of the unreadable data was kept in this computer's storage as "${name}".`,
      ),
  });
}

/** Unsaved changes reach storage before the page is hidden or goes away. */
function flushWhenHidden(): void {
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") void flushSave();
  });
  window.addEventListener("pagehide", () => void flushSave());
}

async function start(): Promise<void> {
  registerRenders();
  reportStoreProblems();
  flushWhenHidden();
  bindFrame();
  bindAsk();
  askWith(ask);
  bindDispatcher();
  bindPreview();
  for (const wrap of previewContainers()) bindDrag(wrap);
  bindAccounts();
  bindDesign();
  bindLayout();
  bindPhotoAlign();
  bindWrite();
  bindRegister();
  bindRun();
  bindBackup();
  bindCopies();
  bindPositivePay();
  bindImport();
  bindTerms();
  bindTour();
  frameBannerTest();
  useDesktopTexts();

  await prepareStorage();
  load();
  byId<HTMLInputElement>("cDate").value = today();
  try {
    documentReplaced();
  } catch {
    // A stored document that still breaks a render after its repair is kept aside, not shown.
    startOver();
    documentReplaced();
  }
  if (!termsAccepted()) openTerms();
  else if (prefs().showTutorial) startTutorial();
  frameReady();

  void document.fonts?.ready.then(() => renderPreview());
  registerScaleMicr().catch(() => undefined);
}

void start();
