// The documents the scale benchmarks load, in Chromium (scale.bench.ts) and in WebKitGTK
// (webkit.bench.ts): years of checks and images that neither compress nor decode for free.
import { deflateSync } from "node:zlib";
import { randomBytes } from "node:crypto";

/** A PNG of noise, so it neither compresses nor decodes for free; `side` pixels square. */
export function noisePng(side: number): string {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf: Buffer) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.concat(Array.from({ length: side }, () => Buffer.concat([Buffer.from([0]), randomBytes(side * 3)])));
  const png = Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
  return `data:image/png;base64,${png.toString("base64")}`;
}

export function checks(count: number): object[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `c${i}`, acctId: "a1", no: String(1000 + i), date: "2026-01-02", payee: `Payee ${i % 97}`,
    amountCents: 1000 + i, memo: `Memo ${i}`, address: "", itemsText: "", status: i % 10 ? "printed" : "void",
    printedAt: "2026-01-02T00:00:00.000Z",
  }));
}

export const ACCOUNT = { id: "a1", name: "Bench", stock: "blank", routing: "123456780", acct: "12345678" };
