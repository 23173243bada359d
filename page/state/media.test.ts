import { describe, expect, it } from "vitest";
import { dataUrlDecodes, dropDamagedMedia, droppedMediaNote } from "./media";
import { normalize } from "./doc";
import type { StateDoc } from "./types";

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

describe("data URLs of images and fonts", () => {
  it.each([
    ["a whole PNG", PNG, true],
    ["base64 without padding, as browsers read it", "data:font/ttf;base64,AAAAAA", true],
    ["base64 broken by lines", "data:image/png;base64,iVBO\nRw0K", true],
    ["percent-encoded base64", "data:image/png;base64,iVBORw0KGgo%3D", true],
    ["an SVG as text", "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'/%3E", true],
    ["a character outside base64", "data:image/png;base64,iVBOR*w0KGgo=", false],
    ["a cut: one character too many", "data:image/png;base64,iVBORw0KG", false],
    ["padding in the middle", "data:font/woff2;base64,AA==AAAA", false],
    ["nothing after the comma", "data:image/png;base64,", false],
    ["a broken percent escape", "data:image/png;base64,iVBO%ZZ", false],
    ["no comma", "data:image/png;base64", false],
    ["an empty SVG", "data:image/svg+xml,", false],
  ])("%s", (_, url, decodes) => {
    expect(dataUrlDecodes(url)).toBe(decodes);
  });

  it("a backup's images and fonts that don't decode are left out and named", () => {
    const doc = normalize({
      accounts: [
        { id: "a1", name: "Harbor Studio", logo: PNG, signature: "data:image/png;base64,iVBOR*w0KGgo=" },
        { id: "a2", name: "", logo: "data:image/jpeg;base64,/9j/4A=" },
      ],
      checks: [], payees: [],
      fonts: [
        { id: "f1", name: "Brand Serif", data: "data:font/woff2;base64,d09GMgABAAAA" },
        { id: "f2", name: "Cut Sans", data: "data:font/ttf;base64,AAEAAAAL$" },
      ],
      micrFont: { name: "My MICR", data: "data:font/ttf;base64,====" },
    } as unknown as StateDoc);
    const dropped = dropDamagedMedia(doc);
    expect(dropped).toEqual([
      "the signature of Harbor Studio", "the logo of an unnamed account", "the font file Cut Sans", "the MICR font My MICR",
    ]);
    expect(doc.accounts.map((a) => [a.logo, a.signature])).toEqual([[PNG, null], [null, null]]);
    expect(doc.fonts.map((f) => f.name)).toEqual(["Brand Serif"]);
    expect(doc.micrFont).toMatchObject({ builtin: true });
    expect(droppedMediaNote(dropped)).toBe(
      "Some of its images or fonts were damaged and couldn't be read, so they were left out: the signature of Harbor Studio, " +
        "the logo of an unnamed account, the font file Cut Sans, the MICR font My MICR.",
    );
    expect(droppedMediaNote([])).toBe("");
  });
});
