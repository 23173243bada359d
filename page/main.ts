// Start-up: bind every handler, load the state document, fill the page, then the terms or the
// tour, then the fonts that the preview waits for.
import { load } from "./state/store";
import { today } from "./state/arith";
import { bindDispatcher } from "./shell/dispatch";
import { bindFrame, frameBannerTest, renderAll } from "./shell/frame";
import { maybeId } from "./shell/dom";
import { prepareStorage } from "./shell/host";
import { bindTerms, openTerms, prefs, termsAccepted } from "./shell/terms";
import { bindTour, startTutorial } from "./shell/tour";
import { bindAccounts } from "./editors/accounts";
import { registerFonts } from "./editors/design";
import { bindLayout } from "./editors/layout";
import { bindWrite } from "./records/write";
import { bindRegister } from "./records/register";
import { bindBackup } from "./records/backup";
import { renderPreview } from "./records/preview";
import { bindPreview } from "./compose/preview";
import { registerMicr } from "./compose/micr";

async function start(): Promise<void> {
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
  const date = maybeId<HTMLInputElement>("cDate");
  if (date) date.value = today();
  renderAll();
  if (!termsAccepted()) openTerms();
  else if (prefs().showTutorial) startTutorial();

  void Promise.allSettled([registerMicr(), registerFonts()]).then(() => renderPreview());
  void document.fonts?.ready.then(() => renderPreview());
}

void start();
