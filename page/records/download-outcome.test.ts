import { describe, expect, it } from "vitest";
import { downloadOutcome, exportNote, type DownloadOutcome } from "./download-outcome";
import { ppExportResult } from "./positive-pay";

describe("how a download ended, as the desktop program reports it", () => {
  // [the event's detail, the outcome for the file "pp.csv"]
  const cases: Array<[unknown, DownloadOutcome | null]> = [
    [{ name: "pp.csv", outcome: "written", path: "/home/u/Documents/pp (1).csv" }, { kind: "written", path: "/home/u/Documents/pp (1).csv" }],
    [{ name: "pp.csv", outcome: "cancelled" }, { kind: "cancelled" }],
    [{ name: "pp.csv", outcome: "failed", reason: "The folder is read-only." }, { kind: "failed", reason: "The folder is read-only." }],
    [{ name: "pp.csv", outcome: "failed" }, { kind: "failed", reason: "The file could not be written." }],
    // Another file's report, or no report at all, is not this download's end.
    [{ name: "backup.json", outcome: "written", path: "/tmp/backup.json" }, null],
    [{ name: "pp.csv", outcome: "written" }, null],
    [{ name: "pp.csv", outcome: "maybe" }, null],
    ["written", null],
    [null, null],
  ];
  it.each(cases)("%j", (detail, outcome) => {
    expect(downloadOutcome(detail, "pp.csv")).toEqual(outcome);
  });
});

describe("a Positive Pay export marks its checks as sent only when the file was written", () => {
  // [how the download ended, marked, the marks may be taken back, the dialog's words]
  const cases: Array<[DownloadOutcome, boolean, boolean, string]> = [
    [{ kind: "written", path: "/home/u/Documents/bakery-pp (2).csv" }, true, false,
      "7 checks went into bakery-pp (2).csv and are marked as sent. To make the file again, choose the checks by their dates."],
    [{ kind: "cancelled" }, false, false, "The file was not saved, so no check is marked as sent."],
    [{ kind: "failed", reason: "The disk is full." }, false, false, "The file couldn't be saved, so no check is marked as sent. The disk is full."],
    // A plain browser cannot know whether the file was kept: marked, with the way back.
    [{ kind: "unknown" }, true, true,
      "7 checks went into bakery-pp.csv and are marked as sent. To make the file again, choose the checks by their dates."],
  ];
  it.each(cases)("%j", (outcome, mark, undo, text) => {
    expect(ppExportResult(outcome, 7, "bakery-pp.csv")).toMatchObject({ mark, undo, text });
  });

  it("names the single check in the singular", () => {
    expect(ppExportResult({ kind: "written", path: "/x/pp.csv" }, 1, "pp.csv").text).toMatch(/^1 check went into pp\.csv and is marked as sent\./);
  });
});

describe("the footer's note on an exported file", () => {
  it.each([
    [{ kind: "written", path: "/home/u/Documents/register.csv" } as DownloadOutcome, "The register was saved as /home/u/Documents/register.csv."],
    [{ kind: "cancelled" } as DownloadOutcome, "The register was not saved."],
    [{ kind: "failed", reason: "The disk is full." } as DownloadOutcome, "The register couldn't be saved. The disk is full."],
    [{ kind: "unknown" } as DownloadOutcome, ""],
  ])("%j", (outcome, text) => {
    expect(exportNote("The register", outcome).text).toBe(text);
  });
});
