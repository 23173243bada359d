// Encrypted backups as the page sees them: the host seals and opens them (libsodium); the page
// only tells an encrypted file by its first bytes, judges a passphrase for the hint beside the
// field, and reads the host's coded refusals. Pure; backup-passphrase.ts runs the dialogs.
import { HostError, hostError } from "../shell/host";

/** The container's magic, the first 12 bytes of every encrypted backup the host writes. */
export const SEALED_MAGIC = [0x89, 0x50, 0x45, 0x4e, 0x4c, 0x4f, 0x46, 0x54, 0x0d, 0x0a, 0x1a, 0x0a] as const;

export const SEALED_IN_BROWSER =
  "This backup is encrypted. Only the Pennaloft desktop program can open it, with the backup's passphrase.";

export function isSealedBackup(bytes: Uint8Array): boolean {
  return bytes.length >= SEALED_MAGIC.length && SEALED_MAGIC.every((b, i) => bytes[i] === b);
}

export type Strength = "none" | "weak" | "fair" | "strong";

export interface PassphraseHint {
  strength: Strength;
  text: string;
}

/**
 * A rough guide, not a measure: what it would take to guess the passphrase by trying, from its
 * length and the kinds of characters in it. Repeated characters count once, so "aaaaaaaaaaaa"
 * is weak however long it is.
 */
export function passphraseHint(passphrase: string): PassphraseHint {
  if (passphrase === "") {
    return { strength: "none", text: "Without a passphrase the backup is a plain file that anyone who has it can read." };
  }
  const characters = [...passphrase];
  const distinct = new Set(characters).size;
  let alphabet = 0;
  if (/[a-z]/.test(passphrase)) alphabet += 26;
  if (/[A-Z]/.test(passphrase)) alphabet += 26;
  if (/[0-9]/.test(passphrase)) alphabet += 10;
  if (/[^a-zA-Z0-9]/.test(passphrase)) alphabet += 33;
  const bits = Math.min(characters.length, distinct * 2) * Math.log2(Math.max(alphabet, 2));
  if (characters.length < 10 || bits < 60) {
    return {
      strength: "weak",
      text: "Weak: a computer could guess this. Four or more unrelated words, or 12 or more mixed characters, are much safer.",
    };
  }
  if (bits < 80) {
    return { strength: "fair", text: "Fair. A few more words or characters would make it much harder to guess." };
  }
  return { strength: "strong", text: "Strong. Keep it somewhere safe: without it this backup can't be opened." };
}

/**
 * A host refusal as the page receives it: the JSON text {"code","message"} for a coded one, the
 * message itself for any other.
 */
export function hostRefusal(error: unknown): { code: string | null; message: string } {
  const refusal = error instanceof HostError ? error : hostError(String(error));
  return { code: refusal.code === "unknown" ? null : refusal.code, message: refusal.message };
}

/** The bytes as standard base64, in slices: one call of String.fromCharCode per byte would not fit the stack. */
export function toBase64(bytes: Uint8Array): string {
  const slice = 0x8000;
  const parts: string[] = [];
  for (let at = 0; at < bytes.length; at += slice) {
    parts.push(String.fromCharCode(...bytes.subarray(at, at + slice)));
  }
  return btoa(parts.join(""));
}
