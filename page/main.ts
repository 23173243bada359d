// Start-up: bind every handler, register each feature's renders with the render module, load
// the state document, fill the page, then the terms or the tour, then the fonts that the
// preview waits for. This is the one file that knows every feature.
import { flushSave, load, onStoreProblems, startOver } from "./state/store";
import { today } from "./state/arith";
import { bindDispatcher, fillBoundControls } from "./shell/dispatch";
import { bindFrame, fillFormatOptions, frameBannerTest, renderAcctSelect } from "./shell/frame";
import { byId } from "./shell/dom";
import { prepareStorage } from "./shell/host";
import { addFormFill, documentReplaced, onDocumentReplaced, registerRenderer, renderPreview } from "./shell/render";
import { bindTerms, openTerms, prefs, termsAccepted } from "./shell/terms";
import { bindTour, startTutorial } from "./shell/tour";
import { bindAccounts, routingHint } from "./editors/accounts";
import { fillFontOptions, registerFonts, renderFontList, renderTexts } from "./editors/design";
import { bindLayout, layoutVis, micrStatus, renderFieldTable, showSignature } from "./editors/layout";
import { bindWrite, renderPayees, showNextNo } from "./records/write";
import { renderPreview as renderWritePreview } from "./records/write-preview";
import { bindRegister, renderRegister } from "./records/register";
import { bindBackup } from "./records/backup";
import { bindPreview } from "./compose/fit";
import { registerMicr, registerScaleMicr } from "./compose/micr";

function registerRenders(): void {
  registerRenderer("acctSelect", renderAcctSelect);
  registerRenderer("texts", renderTexts);
  registerRenderer("checkNo", showNextNo);
  registerRenderer("preview", renderWritePreview);
  registerRenderer("register", renderRegister);
  registerRenderer("payees", renderPayees);
  registerRenderer("routingHint", routingHint);

  // Select options first, so that the values filled next find their option.
  addFormFill(fillFontOptions);
  addFormFill(fillFormatOptions);
  addFormFill(renderFontList);
  addFormFill(fillBoundControls);
  addFormFill(renderFieldTable);
  addFormFill(showSignature);
  addFormFill(layoutVis);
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
  bindDispatcher();
  bindPreview();
  bindAccounts();
  bindLayout();
  bindWrite();
  bindRegister();
  bindBackup();
  bindTerms();
  bindTour();
  frameBannerTest();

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

  void document.fonts?.ready.then(() => renderPreview());
  registerScaleMicr().catch(() => undefined);
}

void start();
