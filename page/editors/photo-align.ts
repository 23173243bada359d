// "Measure a photo of the test sheet" on the Layout & alignment tab: the host opens and measures
// the picture, this module says what it found and proposes the shift that cancels the offset;
// Accept writes the shift and keeps the rectified photo as the account's stock photo, which the
// previews draw under the sheet until it is removed.
import { A, commit, S } from "../state/store";
import { byId, statusLine } from "../shell/dom";
import { hasHost, invoke } from "../shell/host";
import { isPhotoMeasurement, photoSentence, proposedShift, type PhotoMeasurement } from "./photo-rules";

/** A measurement waiting for Accept, for the account that was active when it was asked for. */
let proposal: { accountId: string; offX: number; offY: number; stock: string; paperX: number; paperY: number } | null = null;
let measuring = false;

/** After this long the page says that it is measuring. */
const PROGRESS_MS = 500;

function say(text: string, kind: "" | "ok" | "err" = ""): void {
  statusLine(byId("photoMsg"), text, kind);
}

function showProposal(): void {
  byId("btnPhotoAccept").hidden = proposal === null || proposal.accountId !== A().id;
}

/** The stock photo's line and its Remove button follow the active account. */
export function photoVis(): void {
  const a = A();
  byId("photoStock").hidden = !a.stockPhoto;
  if (proposal && proposal.accountId !== a.id) {
    proposal = null;
    say("");
  }
  showProposal();
}

async function measurePhoto(): Promise<void> {
  if (measuring) return;
  if (!hasHost()) {
    say("Measuring a photo needs Pennaloft's desktop program.", "err");
    return;
  }
  measuring = true;
  proposal = null;
  showProposal();
  say("");
  const asked = A();
  // The file dialog holds the focus while it is open; once the window has it back, the host is
  // measuring, and anything longer than a moment gets a message.
  let waited = 0;
  const progress = window.setInterval(() => {
    waited = document.hasFocus() ? waited + 100 : 0;
    if (waited >= PROGRESS_MS) say("Measuring the photo…");
  }, 100);
  let answer: unknown;
  try {
    answer = await invoke("measure_photo");
  } catch (error) {
    say(String(error), "err");
    return;
  } finally {
    window.clearInterval(progress);
    measuring = false;
  }
  if (answer === null) {
    say("");
    return;
  }
  if (!isPhotoMeasurement(answer)) {
    say("Pennaloft's desktop program answered with something that is not a measurement.", "err");
    return;
  }
  propose(asked.id, answer);
}

function propose(accountId: string, m: PhotoMeasurement): void {
  const a = S.accounts.find((x) => x.id === accountId);
  if (!a) return;
  const offX = Number(a.offX) || 0, offY = Number(a.offY) || 0;
  const shift = proposedShift(offX, offY, m);
  // The printer's own offset is the measured one less the shift the test was printed with.
  proposal = { accountId, ...shift, stock: m.stock, paperX: offX - m.offsetX, paperY: offY - m.offsetY };
  say(photoSentence(m, shift), "ok");
  showProposal();
}

function accept(): void {
  const p = proposal;
  const a = p && S.accounts.find((x) => x.id === p.accountId);
  if (!p || !a) return;
  proposal = null;
  // One change: the shift that cancels the printer's offset and the photo of the stock it was
  // measured on.
  commit(() => {
    a.offX = p.offX;
    a.offY = p.offY;
    a.stockPhoto = p.stock;
    a.stockPhotoX = Math.round(p.paperX * 1000) / 1000;
    a.stockPhotoY = Math.round(p.paperY * 1000) / 1000;
  }, ["look", "images"]);
  say(`The shift is now ${p.offX.toFixed(2)} in across and ${p.offY.toFixed(2)} in down. Print the alignment test again to check it.`, "ok");
}

function removeStockPhoto(): void {
  commit(() => {
    const a = A();
    a.stockPhoto = null;
    a.stockPhotoX = 0;
    a.stockPhotoY = 0;
  }, ["images"]);
}

export function bindPhotoAlign(): void {
  byId("btnPhoto").addEventListener("click", () => void measurePhoto());
  byId("btnPhotoAccept").addEventListener("click", accept);
  byId("btnPhotoRemove").addEventListener("click", removeStockPhoto);
}
