// Start-up: bind every handler, register each feature's renders with the render module, load
// the state document, fill the page, then the terms or the tour, then the fonts that the
// preview waits for. This is the one file that knows every feature.
import { load, onStoreProblems } from "./state/store";
import { today } from "./state/arith";
import { bindDispatcher, fillBoundControls } from "./shell/dispatch";
import { bindFrame, fillFormatOptions, frameBannerTest, renderAcctSelect } from "./shell/frame";
import { byId } from "./shell/dom";
import { prepareStorage } from "./shell/host";
import { addFormFill, documentReplaced, onDocumentReplaced, registerRenderer, renderPreview } from "./shell/render";
import { bindTerms, openTerms, termsAccepted } from "./shell/terms";
import { prefs } from "./shell/prefs";
import { bindTour, startTutorial } from "./shell/tour";
import { bindAccounts, routingHint } from "./editors/accounts";
import { bindDesign, fillFontOptions, registerFonts, renderFontList, renderTexts, showLogo } from "./editors/design";
import { bindLayout, layoutVis, micrStatus, renderFieldTable, showMicrHint, showSignature } from "./editors/layout";
import { bindWrite, renderPayees, showNextNo } from "./records/write";
import { renderPreview as renderWritePreview } from "./records/write-preview";
import { bindRegister, renderRegister } from "./records/register";
import { bindBackup } from "./records/backup";
import { bindPreview, previewContainers } from "./compose/fit";
import { bindDrag } from "./editors/preview-drag";
import { registerMicr, registerScaleMicr } from "./compose/micr";

function registerRenders(): void {
  registerRenderer("acctSelect", renderAcctSelect);
  registerRenderer("texts", renderTexts);
  registerRenderer("checkNo", showNextNo);
  registerRenderer("preview", renderWritePreview);
  registerRenderer("register", renderRegister);
  registerRenderer("payees", renderPayees);
  registerRenderer("routingHint", routingHint);
  registerRenderer("micrHint", showMicrHint);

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

async function start(): Promise<void> {
  registerRenders();
  reportStoreProblems();
  bindFrame();
  bindDispatcher();
  bindPreview();
  for (const wrap of previewContainers()) bindDrag(wrap);
  bindAccounts();
  bindDesign();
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
  documentReplaced();
  if (!termsAccepted()) openTerms();
  else if (prefs().showTutorial) startTutorial();

  void document.fonts?.ready.then(() => renderPreview());
  registerScaleMicr().catch(() => undefined);
}

void start();
