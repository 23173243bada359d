// A question before an action that cannot be taken back: what it does, in the words of the
// action, with Cancel as the answer a reflexive Enter or Escape gives. Inside the desktop
// program the host asks it with the desktop's own dialog; in a plain browser the page's #askDlg does.
import { byId } from "./dom";
import { hasHost, invoke } from "./host";

export interface Question {
  title: string;
  body: readonly string[];
  /** The confirming button's words: the action, not "OK". */
  confirm: string;
  /** The action destroys or replaces data: its button says so by its look. */
  destructive?: boolean;
  /** The other button's words, when "Cancel" says less. */
  cancel?: string;
}

let answer: ((yes: boolean) => void) | null = null;

/** Resolves true only when the user pressed the action's button. */
export async function ask(question: Question): Promise<boolean> {
  if (!hasHost()) return askOnPage(question);
  let answered: unknown;
  try {
    answered = await invoke("ask_question", {
      question: {
        heading: question.title,
        body: [...question.body],
        confirm: question.confirm,
        destructive: question.destructive === true,
        ...(question.cancel === undefined ? {} : { cancel: question.cancel }),
      },
    });
  } catch {
    // The question is still asked, by the page, rather than the action taken or dropped unasked.
    return askOnPage(question);
  }
  return answered === true;
}

function askOnPage(question: Question): Promise<boolean> {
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
  byId("askCancel").textContent = question.cancel ?? "Cancel";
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
