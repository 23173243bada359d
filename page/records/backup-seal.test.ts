import { describe, expect, it } from "vitest";
import { hostRefusal, isSealedBackup, passphraseHint, SEALED_MAGIC, toBase64 } from "./backup-seal";

describe("encrypted backups on the page", () => {
  it.each([
    ["the container's magic", [...SEALED_MAGIC, 1, 2], true],
    ["only the magic", [...SEALED_MAGIC], true],
    ["a plain backup", [...new TextEncoder().encode('{"accounts":[]}')], false],
    ["the magic cut short", SEALED_MAGIC.slice(0, 11), false],
    ["the magic with its line ends converted", [0x89, 0x50, 0x45, 0x4e, 0x4c, 0x4f, 0x46, 0x54, 0x0a, 0x1a, 0x0a, 0x00], false],
    ["nothing", [], false],
  ])("tells %s", (_, bytes, sealed) => {
    expect(isSealedBackup(new Uint8Array(bytes))).toBe(sealed);
  });

  it.each([
    ["", "none"],
    ["password", "weak"],
    ["aaaaaaaaaaaaaaaaaaaaaaaa", "weak"],
    ["Summer2024", "weak"],
    ["Tr0ub4dor&3", "fair"],
    ["correct horse battery staple", "strong"],
  ])("hints at the strength of %j", (passphrase, strength) => {
    expect(passphraseHint(passphrase).strength).toBe(strength);
  });

  it.each([
    ['{"code":"wrong_passphrase","message":"Wrong."}', { code: "wrong_passphrase", message: "Wrong." }],
    ["That backup is too large.", { code: null, message: "That backup is too large." }],
    ['{"code":1,"message":"x"}', { code: null, message: '{"code":1,"message":"x"}' }],
    ["null", { code: null, message: "null" }],
  ])("reads the host's refusal %j", (error, refusal) => {
    expect(hostRefusal(error)).toEqual(refusal);
  });

  it("sends bytes as base64 however many there are", () => {
    const bytes = new Uint8Array(200_001).map((_, i) => (i * 7919) & 0xff);
    expect(toBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
    expect(toBase64(new Uint8Array())).toBe("");
  });
});
