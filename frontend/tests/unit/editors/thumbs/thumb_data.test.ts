import { describe, expect, it } from "vitest";
import { thumbDataOf } from "../../../../src/editors/thumbs/thumb_data";
import type { Clip } from "../../../../src/stores/document/model";
import type { InstanceFilter, ProcessSelectors } from "../../../../src/stores/process/selectors";

function clip(kind: string, core: unknown, instances: Record<string, string> = {}): Clip {
  const records = Object.fromEntries(Object.entries(instances).map(([id, played]) => [id, { clip: played }]));
  return { kind, core, instances: records } as unknown as Clip;
}

// Children "a" and "c" play existing clips; "b" plays one that was deleted.
const children = { a: "x", b: "deleted", c: "y" };
const clips: Record<string, Clip> = {
  x: clip("notes", { kind: "notes", notes: [] }),
  y: clip("audio", {}),
  seq: clip("sequence", { kind: "sequence", stages: ["a", "b", "c"] }, children),
  stack: clip("stack", { kind: "stack", layers: [{ instance: "a" }, { instance: "b" }, { instance: "c" }] }, children),
  choice: clip("choice", { kind: "choice", options: [{ instance: "b" }, { instance: "c" }] }, children),
  loop: clip("loop", { kind: "loop", child: "b" }, children),
};

// Every core position 2 plays (the third child, "c"); the path is recorded to check it reaches the selectors.
function selectors(seen: InstanceFilter[]) {
  const record = <T>(value: T) => (_clip: string, filter?: InstanceFilter) => {
    seen.push(filter ?? []);
    return value;
  };
  return {
    sequenceStages: record([2]),
    stackLayersPlaying: record([[false, false, false], [false, true, true]]),
    choiceOptions: record([1]),
    loopRuns: record([{ iteration: 1, count: 4, slots: [0] }]),
    audioPlayheads: record([]),
    notesPlayheads: record([]),
    timelinePlayheads: record([]),
  } as unknown as ProcessSelectors;
}

describe("thumbDataOf", () => {
  const path: InstanceFilter = ["outer", { instance: "inner", slots: [1] }];
  const existing = [
    { clipId: "x", instanceId: "a" },
    { clipId: "y", instanceId: "c" },
  ];

  it.each([
    ["sequence", "seq", { type: "sequence", parentClip: "seq", stages: existing, actives: [1] }],
    ["stack", "stack", { type: "stack", parentClip: "stack", layers: existing, actives: [1] }],
    [
      "choice",
      "choice",
      { type: "choice", parentClip: "choice", options: [{ clipId: "y", instanceId: "c" }], actives: [0] },
    ],
    [
      "loop whose child is gone",
      "loop",
      {
        type: "loop",
        parentClip: "loop",
        childClip: undefined,
        childInstance: undefined,
        runs: [{ iteration: 1, count: 4, slots: [0] }],
      },
    ],
    ["notes", "x", { type: "notes", clip: "x", playheads: [] }],
    ["audio", "y", { type: "audio", clip: "y", playheads: [] }],
    ["a deleted clip", "deleted", undefined],
  ])("%s: leaves out members whose clip is gone, actives index the rest", (_name, id, expected) => {
    const seen: InstanceFilter[] = [];
    expect(thumbDataOf(clips, id, path, selectors(seen))).toEqual(expected);
    for (const filter of seen) expect(filter).toBe(path);
  });

  it("has no data for a kind it does not know", () => {
    expect(thumbDataOf({ z: clip("hologram", {}) }, "z", [], selectors([]))).toBeUndefined();
  });
});
