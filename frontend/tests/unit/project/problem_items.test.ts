import { afterEach, describe, expect, it, vi } from "vitest";
import type { Diagnostic } from "../../../src/backend/protocol/answers";
import { problemItems, readLoadFailures } from "../../../src/project/problem_items";
import { convertDocument } from "../../../src/stores/document/model";
import { clipState, documentView } from "../../support/document_builder";

afterEach(() => vi.restoreAllMocks());

const document = convertDocument(
  documentView({ clips: { a: clipState({ clip: { name: "Kick" } }), b: clipState({ clip: { name: "Snare" } }) } }),
);

const diagnostic = (severity: Diagnostic["severity"], location: unknown, kind: unknown): Diagnostic => ({
  severity,
  location,
  kind,
});

const failure = { asset: "x", path: "hat.wav", cause: { type: "missing" }, clips: ["b", "a"] };

describe("problemItems", () => {
  it("lists the diagnostics in their order, then the load failures at their clips, always as errors", () => {
    const items = problemItems(
      [
        diagnostic("warning", { type: "clip", clip: "a" }, { type: "missing_asset", clip: "a", asset: "x" }),
        diagnostic("error", { type: "clips", clips: ["b", "a"] }, { type: "dependency_cycle", members: ["b", "a"] }),
      ],
      readLoadFailures([failure]),
      document,
    );
    expect(items).toEqual([
      { severity: "warning", message: "Kick references a missing asset", location: { type: "clip", clip: "a" } },
      {
        severity: "error",
        message: "Snare, Kick reference each other in a cycle",
        location: { type: "clips", clips: ["b", "a"] },
      },
      {
        severity: "error",
        message: "Kick and Snare play silence: hat.wav is missing from the project's assets folder",
        location: { type: "clips", clips: ["b", "a"] },
      },
    ]);
  });

  it("keeps a row for a problem of a kind it can't describe", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const items = problemItems(
      [diagnostic("warning", { type: "document" }, { type: "haunted" })],
      readLoadFailures([{ ...failure, cause: { type: "cursed" } }]),
      document,
    );
    expect(items.map((item) => [item.severity, item.message])).toEqual([
      ["warning", "Unknown problem"],
      ["error", "Unknown problem"],
    ]);
    expect(errors).toHaveBeenCalledTimes(2);
  });
});

describe("readLoadFailures", () => {
  it.each([
    ["not an object", "hat.wav"],
    ["without a path", { ...failure, path: undefined }],
    ["without a cause", { ...failure, cause: null }],
    ["with clips that aren't identifiers", { ...failure, clips: [1] }],
  ])("leaves out a failure %s", (_, malformed) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(readLoadFailures([malformed, failure])).toEqual([failure]);
    expect(errors).toHaveBeenCalledWith(expect.stringMatching(/^Ignoring a malformed load failure/));
  });
});
