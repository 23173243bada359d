// A question before an action that cannot be taken back: what it does, in the words of the
// action, with Cancel as the answer a reflexive Enter or Escape gives.
import { byId } from "./dom";

export interface Question {
  title: string;
  body: readonly string[];
  /** The confirming button's words: the action, not "OK". */
  confirm: string;
  /** The action destroys or replaces data: its button says so by its look. */
  destructive?: boolean;
}

let answer: ((yes: boolean) => void) | null = null;

/** Resolves true only when the user pressed the action's button. */
export function ask(question: Question): Promise<boolean> {
  const dialog = byId<HTMLDialogElement>("askDlg");
  // One question at a time: a second one answers the first with Cancel.
  if (dialog.open) dialog.close("cancel");
  byId("askTitle").textContent = question.title;
  byId("askBody").replaceChildren(...question.body.map((text) => {
    const p = document.createElement("p");
    p.textContent = text;
    return p;
  }));
  const confirm = byId<HTMLButtonElement>("askConfirm");
  confirm.textContent = question.confirm;
  confirm.className = question.destructive ? "danger" : "primary";
  dialog.returnValue = "";
  return new Promise((resolve) => {
    answer = resolve;
    dialog.showModal();
    byId("askCancel").focus();
  });
}

export function bindAsk(): void {
  const dialog = byId<HTMLDialogElement>("askDlg");
  for (const button of dialog.querySelectorAll<HTMLButtonElement>("button[value]")) {
    button.addEventListener("click", () => dialog.close(button.value));
  }
  dialog.addEventListener("close", () => {
    const resolve = answer;
    answer = null;
    resolve?.(dialog.returnValue === "confirm");
  });
}
