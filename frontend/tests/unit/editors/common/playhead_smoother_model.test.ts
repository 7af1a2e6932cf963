import { describe, expect, it } from "vitest";
import {
  type ClampRange,
  correctionLifetime,
  correctionTimeConstant,
  playheadClamp,
  PlayheadSmoother,
} from "../../../../src/editors/common/playhead_smoother_model";
import type { KeyedPlayhead } from "../../../../src/stores/process/selectors";

const rate = 48_000;
const reading = (position: number, audibleAt: number, speed = rate, key = "0@a"): KeyedPlayhead => ({
  key,
  position,
  rate: speed,
  audibleAt,
});

// One `advance` at `now` and what it should show; `moving` is checked after it when given.
interface Step {
  now: number;
  readings: KeyedPlayhead[];
  expected: number[];
  clamp?: ClampRange;
  moving?: boolean;
}

// A first reading at 1,000 ms, shown 4,800 frames further at 1,100 ms.
const first = reading(0, 1000);
const decay = (elapsed: number) => Math.exp(-elapsed / correctionTimeConstant);

const cases: { name: string; steps: Step[] }[] = [
  {
    name: "a first reading shows its prediction at once",
    steps: [
      { now: 1000, readings: [first], expected: [0], moving: true },
      { now: 1010, readings: [first], expected: [480] },
    ],
  },
  {
    name: "a small disagreement holds the shown position and eases in within the correction's lifetime",
    steps: [
      { now: 1100, readings: [first], expected: [4800] },
      // 1,000 frames ahead of what is shown, well under the 9,600 frames of a jump.
      { now: 1100, readings: [reading(5800, 1100)], expected: [4800], moving: true },
      { now: 1150, readings: [reading(5800, 1100)], expected: [5800 + 2400 - 1000 * decay(50)] },
      // Just past the lifetime the correction is dropped whole.
      { now: 1314, readings: [reading(5800, 1100)], expected: [5800 + rate * 0.214] },
    ],
  },
  {
    name: "a disagreement beyond the jump threshold is taken at once",
    steps: [
      { now: 1100, readings: [first], expected: [4800] },
      { now: 1100, readings: [reading(4800 - 20_000, 1100)], expected: [4800 - 20_000] },
    ],
  },
  {
    name: "the jump window is the shorter of the gap and the interval before it",
    steps: [
      { now: 1000, readings: [first], expected: [0] },
      { now: 1010, readings: [reading(480, 1010)], expected: [480] },
      // After readings 10 ms apart, 1,200 frames off is beyond 2 × 0.01 s × 48,000 even across a 100 ms gap.
      { now: 1110, readings: [reading(480 + 4800 + 1200, 1110)], expected: [480 + 4800 + 1200] },
    ],
  },
  {
    name: "rate 0 holds its position and nothing moves",
    steps: [
      { now: 1000, readings: [reading(300, 900, 0)], expected: [300], moving: false },
      { now: 5000, readings: [reading(300, 900, 0)], expected: [300], moving: false },
    ],
  },
  {
    name: "a reading that stops arriving halts 250 ms past its audible time",
    steps: [
      { now: 1000, readings: [first], expected: [0] },
      { now: 1249, readings: [first], expected: [rate * 0.249], moving: true },
      { now: 1250, readings: [first], expected: [rate * 0.25], moving: false },
      { now: 3000, readings: [first], expected: [rate * 0.25], moving: false },
    ],
  },
  {
    name: "a pending correction keeps a halted cursor moving until it expires",
    steps: [
      { now: 1100, readings: [first], expected: [4800] },
      { now: 1100, readings: [reading(5800, 1000 - 250, 0)], expected: [4800] },
      {
        now: 1100 + correctionLifetime - 1,
        readings: [reading(5800, 750, 0)],
        expected: [5800 - 1000 * decay(correctionLifetime - 1)],
        moving: true,
      },
      { now: 1314, readings: [reading(5800, 750, 0)], expected: [5800], moving: false },
    ],
  },
  {
    name: "a clamp pins positions to the nearer end",
    steps: [
      {
        now: 1000,
        readings: [reading(-50, 1000, 0, "0@a"), reading(50, 1000, 0, "1@a"), reading(500, 1000, 0, "2@a")],
        clamp: { start: 0, end: 100 },
        expected: [0, 50, 100],
      },
    ],
  },
  {
    name: "a vanished key is forgotten, so its next reading is a first one",
    steps: [
      { now: 1000, readings: [first, reading(0, 1000, rate, "1@a")], expected: [0, 0] },
      { now: 1100, readings: [reading(0, 1000, rate, "1@a")], expected: [4800] },
      { now: 1100, readings: [reading(5800, 1100)], expected: [5800] },
    ],
  },
];

describe("playhead smoother", () => {
  it.each(cases)("$name", ({ steps }) => {
    const smoother = new PlayheadSmoother();
    for (const step of steps) {
      const shown = smoother.advance(step.readings, step.now, step.clamp);
      expect(shown).toHaveLength(step.expected.length);
      shown.forEach((position, index) => expect(position).toBeCloseTo(step.expected[index] as number, 6));
      if (step.moving !== undefined) expect(smoother.moving(step.now)).toBe(step.moving);
    }
  });

  it("gives a clamp only when both ends are known", () => {
    expect(playheadClamp(0, 10)).toEqual({ start: 0, end: 10 });
    expect(playheadClamp(undefined, 10)).toBeUndefined();
    expect(playheadClamp(0, null)).toBeUndefined();
  });
});
