import { describe, expect, it } from "vitest";
import {
  beatLabel,
  beatTicks,
  beatTickStep,
  floorSnap,
  gridLineKind,
  gridLines,
  gridStepOf,
  magneticSnap,
  type SnapSetting,
  snapStepOf,
} from "../../../../src/editors/common/beat_grid_model";

describe("beat labels", () => {
  it.each([
    [0, "1", true],
    [1, "1.2", false],
    [3, "1.4", false],
    [4, "2", true],
    [5, "2.2", false],
    [-1, "-1.4", false],
    [-3, "-1.2", false],
    [-4, "-1", true],
    [-5, "-2.4", false],
    [-8, "-2", true],
    [0.5, "1.2", false],
    [7.9995, "3", true],
  ])("beat %d is %s", (beat, text, bar) => {
    expect(beatLabel(beat)).toEqual({ text, bar });
  });
});

describe("ruler ticks", () => {
  it.each([
    [32, 1],
    [31.9, 2],
    [16, 2],
    [10, 4],
    [8, 4],
    [7.9, 8],
    [0.125, 256],
    [0.1, 256],
  ])("%d px per beat ticks every %d beats", (pixelsPerBeat, step) => {
    expect(beatTickStep(pixelsPerBeat)).toBe(step);
  });

  it("covers whole steps from below the start to above the end, kept by the filter", () => {
    expect(beatTicks(-3, 9, 4, () => true)).toEqual([-4, 0, 4, 8, 12]);
    expect(beatTicks(0, 8, 4, () => true)).toEqual([0, 4, 8]);
    expect(beatTicks(-3, 9, 4, (beat) => beat >= 0 && beat <= 8)).toEqual([0, 4, 8]);
  });
});

describe("grid lines", () => {
  it("runs from the step below the start to the end", () => {
    expect(gridLines(-0.75, 2, 0.5)).toEqual([-1, -0.5, 0, 0.5, 1, 1.5, 2]);
    expect(gridLines(0, 1.9995, 0.5)).toEqual([0, 0.5, 1, 1.5, 2]);
  });

  it("draws triplet steps without losing the bar to drift", () => {
    const lines = gridLines(0, 4, 1 / 3);
    expect(lines).toHaveLength(13);
    expect(lines.map(gridLineKind).filter((kind) => kind !== "sub")).toEqual(["bar", "beat", "beat", "beat", "bar"]);
  });

  it.each([
    [0, "bar"],
    [-4, "bar"],
    [8.0004, "bar"],
    [3, "beat"],
    [-1, "beat"],
    [2.9995, "beat"],
    [2.5, "sub"],
    [1 / 3, "sub"],
  ])("beat %d is a %s line", (beat, kind) => {
    expect(gridLineKind(beat)).toBe(kind);
  });
});

const setting = (change: Partial<SnapSetting> = {}): SnapSetting => ({
  base: 1,
  triplet: false,
  off: false,
  ...change,
});

describe("snap steps", () => {
  it.each([
    ["1/4", setting(), 1, 1],
    ["1/8 triplets", setting({ base: 0.5, triplet: true }), 1 / 3, 1 / 3],
    ["1/32", setting({ base: 0.125 }), 0.125, 0.125],
    ["off", setting({ base: 0.25, off: true }), 0, 0.5],
  ])("%s", (_name, snap, snapping, grid) => {
    expect(snapStepOf(snap, false)).toBeCloseTo(snapping, 12);
    expect(gridStepOf(snap)).toBeCloseTo(grid, 12);
  });

  // At 100 px per beat: 0.05 beat is 5 px off the grid point at 2, 0.09 beat is 9 px off.
  it.each([
    ["on, Shift up", false, false, 2, 2.09],
    ["on, Shift down", false, true, 2.05, 2.09],
    ["off, Shift up", true, false, 2.05, 2.09],
    ["off, Shift down", true, true, 2, 2.09],
  ])("snapping %s", (_name, off, shift, near, far) => {
    const step = snapStepOf(setting({ off }), shift);
    expect(magneticSnap(2.05, step, 100)).toBe(near);
    expect(magneticSnap(2.09, step, 100)).toBe(far);
    expect(magneticSnap(1.95, step, 100)).toBe(near === 2 ? 2 : 1.95);
  });

  it("reaches 8 px on screen, however many beats that is", () => {
    expect(magneticSnap(2.079, 1, 100)).toBe(2);
    expect(magneticSnap(2.45, 1, 16)).toBe(2);
    expect(magneticSnap(2.45, 1, 20)).toBe(2.45);
  });

  it.each([
    ["just below a grid line, within the allowance", 0.999999999, 1, 1],
    ["just below a grid line, beyond the allowance", 0.9999999, 1, 0],
    ["on a line", 3, 1, 3],
    ["between lines", 2.7, 0.5, 2.5],
    ["before beat 0", -0.2, 0.25, -0.25],
    ["no step", 2.7, 0, 2.7],
  ])("floors %s", (_name, value, step, expected) => {
    expect(floorSnap(value, step)).toBeCloseTo(expected, 12);
  });
});
