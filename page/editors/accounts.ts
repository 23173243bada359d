// The Accounts tab: adding and deleting accounts and the routing-number hint. Field edits go
// through the input dispatcher like every other bound control.
import { abaValid } from "../state/arith";
import { newAccount, sameId } from "../state/doc";
import { A, commit, S } from "../state/store";
import type { Account } from "../state/types";
import { byId } from "../shell/dom";
import { ask, type Question } from "../shell/ask";

export function routingHint(): void {
  const hint = byId("routingHint");
  const routing = String(A().routing ?? "");
  if (!routing) {
    hint.textContent = "";
    hint.className = "hint";
  } else if (abaValid(routing)) {
    hint.textContent = "Checksum passes.";
    hint.className = "hint ok";
  } else {
    hint.textContent = "Doesn't pass the routing checksum.";
    hint.className = "hint bad";
  }
}

/** The layout settings a new account takes over, so its checks print on the same paper. */
const COPIED: ReadonlyArray<keyof Account> = [
  "stock", "layout", "tops", "custom", "micrStyle", "offX", "offY", "fontPt", "micrPt",
  "valueFont", "valueBold", "labelFont",
];

export function accountLike(source: Account): Account {
  const account = newAccount("New account");
  const copy = account as unknown as Record<keyof Account, unknown>;
  for (const key of COPIED) {
    if (source[key] !== undefined) copy[key] = structuredClone(source[key]);
  }
  account.fieldsBy = structuredClone(source.fieldsBy ?? {});
  return account;
}

export function deleteQuestion(name: string, checks: number): Question {
  const clause = checks === 0 ? "" : ` and its ${checks} recorded check${checks === 1 ? "" : "s"}`;
  return {
    title: `Delete ${name}${clause}?`,
    body: ["Download a backup first if you might need it."],
    confirm: "Delete Account",
    destructive: true,
  };
}

function addAccount(): void {
  const account = accountLike(A());
  commit((doc) => {
    doc.accounts.push(account);
    doc.activeId = account.id;
  }, ["accounts"]);
  const name = document.querySelector<HTMLInputElement>('#tab-accounts [data-a="name"]');
  name?.focus();
  name?.select();
}

async function deleteAccount(): Promise<void> {
  if (S.accounts.length <= 1) {
    window.alert("You need at least one account. Rename this one instead.");
    return;
  }
  const a = A();
  const count = S.checks.filter((c) => sameId(c.acctId, a.id)).length;
  if (!(await ask(deleteQuestion(a.name, count)))) return;
  // The account asked about, even if another window's reload changed the list meanwhile.
  if (!S.accounts.some((x) => sameId(x.id, a.id)) || S.accounts.length <= 1) return;
  commit((doc) => {
    doc.checks = doc.checks.filter((c) => !sameId(c.acctId, a.id));
    if (doc.run) doc.run = doc.run.filter((c) => !sameId(c.acctId, a.id));
    doc.accounts = doc.accounts.filter((x) => !sameId(x.id, a.id));
    doc.activeId = doc.accounts[0]!.id;
  }, ["accounts", "checks", "run"]);
}

export function bindAccounts(): void {
  byId("btnAddAcct").addEventListener("click", addAccount);
  byId("btnDelAcct").addEventListener("click", () => void deleteAccount());
}
