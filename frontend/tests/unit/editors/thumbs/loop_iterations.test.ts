import { describe, expect, it } from "vitest";
import { iterationsLabel } from "../../../../src/editors/thumbs/loop_iterations_model";
import type { LoopRun } from "../../../../src/stores/process/selectors";

const run = (iteration: number, count: number | null = null): LoopRun => ({ iteration, count, slots: [0] });

describe("iterationsLabel", () => {
  it.each([
    ["one run of a known count", [run(1, 4)], "2", 4],
    ["iterations counted from 1, listed up to three", [run(2), run(0), run(1)], "1, 2, 3", undefined],
    ["four or more as first and last", [run(0), run(1), run(2), run(3)], "1\u20134", undefined],
    ["repeated iterations count once", [run(2, 8), run(5, 8), run(5, 8)], "3, 6", 8],
    ["differing counts hide the count", [run(2, 8), run(5, 9)], "3, 6", undefined],
    ["one unknown count hides the count", [run(2, 8), run(5, null)], "3, 6", undefined],
    ["a range ignores the middle", [run(9), run(0), run(4), run(6)], "1\u201310", undefined],
  ] as const)("%s", (_name, runs, passes, count) => {
    expect(iterationsLabel(runs)).toEqual({ passes, count });
  });

  it("shows nothing without runs", () => {
    expect(iterationsLabel([])).toBeUndefined();
  });
});
