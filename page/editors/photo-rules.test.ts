import { describe, expect, it } from "vitest";
import { isPhotoMeasurement, photoSentence, proposedShift, type PhotoMeasurement } from "./photo-rules";

const measured = (extra: Partial<PhotoMeasurement> = {}): PhotoMeasurement => ({
  frame: "paper", offsetX: 0.12, offsetY: -0.07, scaleX: 1, scaleY: 1, rotation: 0, scaleBar: 4, residual: 0.002,
  stock: "data:image/jpeg;base64,AAAA", ...extra,
});

describe("the shift a photo proposes", () => {
  it.each([
    ["no shift yet", 0, 0, measured(), { offX: -0.12, offY: 0.07 }],
    ["a shift already in place counts in the offset", 0.05, 0.02, measured(), { offX: -0.07, offY: 0.09 }],
    ["a test on target keeps the shift", -0.12, 0.07, measured({ offsetX: 0.004, offsetY: -0.003 }), { offX: -0.12, offY: 0.07 }],
    ["less than a hundredth off keeps the shift", -0.12, 0.07, measured({ offsetX: -0.007, offsetY: 0.012 }), { offX: -0.12, offY: 0.06 }],
    ["no negative zero", 0, 0, measured({ offsetX: 0.011, offsetY: -0.014 }), { offX: -0.01, offY: 0.01 }],
    ["no negative zero from a shift", 0.01, 0, measured({ offsetX: 0.014, offsetY: 0 }), { offX: 0, offY: 0 }],
  ])("%s", (_name, offX, offY, m, want) => {
    expect(proposedShift(offX, offY, m)).toEqual(want);
    expect(Object.is(proposedShift(offX, offY, m).offX, -0)).toBe(false);
  });
});

describe("what the page says about a measured photo", () => {
  it.each([
    ["offset only", measured(),
      "The test printed 0.12 in too far right and 0.07 in too high on the paper. The 4-inch scale bar measures 4.000 in. Accept sets the shift to 0.12 in left and 0.07 in down."],
    ["a Fit to page print", measured({ offsetX: 0, offsetY: 0, scaleX: 0.97, scaleY: 0.969, scaleBar: 3.88 }),
      'The test printed where it belongs on the paper, to within a hundredth of an inch, at 97 % ("Fit to page"): in the print dialog set Scale to 100 % (or Actual size). The 4-inch scale bar measures 3.880 in. Accept sets the shift to 0.00 in right and 0.00 in down.'],
    ["unequal scales, turned, scanned", measured({ offsetX: -0.2, offsetY: 0.3, scaleX: 0.985, scaleY: 0.96, rotation: -0.4, scaleBar: 3.94, frame: "scan" }),
      "The test printed 0.20 in too far left and 0.30 in too low on the paper, at 98.5 % across and 96.0 % down: in the print dialog set Scale to 100 % (or Actual size). The page is turned 0.4° counterclockwise on the paper, so the paper went in crooked. The 4-inch scale bar measures 3.940 in. Measured against the scan's own frame (a flatbed scan with a white lid), so the paper must lie square in the scanner's corner. Accept sets the shift to 0.20 in right and 0.30 in up."],
    ["the scale bar not clear", measured({ scaleBar: null }),
      "The test printed 0.12 in too far right and 0.07 in too high on the paper. The 4-inch scale bar isn't clear in the picture, so the scale comes from the corner marks alone. Accept sets the shift to 0.12 in left and 0.07 in down."],
  ])("%s", (_name, m, want) => {
    expect(photoSentence(m, proposedShift(0, 0, m))).toBe(want);
  });

  it("takes only a whole measurement from the host", () => {
    expect(isPhotoMeasurement(measured())).toBe(true);
    expect(isPhotoMeasurement(measured({ scaleBar: null }))).toBe(true);
    for (const bad of [null, "x", { ...measured(), frame: "tilt" }, { ...measured(), offsetX: Number.NaN }, { ...measured(), stock: 3 }, { ...measured(), scaleBar: "4" }]) {
      expect(isPhotoMeasurement(bad)).toBe(false);
    }
  });
});
