import { describe, expect, it } from "vitest";
import { hostError } from "./host";

describe("the host's errors reach the page with their code", () => {
  // [what the host's error text was, the code the page decides on, the message people read]
  const cases: Array<[string, string, string]> = [
    ['{"code":"changed_on_disk","message":"Pennaloft didn\'t save because its data was changed elsewhere."}', "changed_on_disk", "Pennaloft didn't save because its data was changed elsewhere."],
    ['{"code":"no_space","message":"The disk is full."}', "no_space", "The disk is full."],
    // A refusal from the web view itself, or an older host: a message, no code to decide on.
    ["the command ended without an answer", "unknown", "the command ended without an answer"],
    ['{"code":42,"message":"a number is no code"}', "unknown", '{"code":42,"message":"a number is no code"}'],
    ["{not json", "unknown", "{not json"],
  ];

  it.each(cases)("%s", (text, code, message) => {
    const error = hostError(text);
    expect([error.code, error.message, String(error)]).toEqual([code, message, message]);
  });
});
