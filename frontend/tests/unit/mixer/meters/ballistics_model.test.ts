import { describe, expect, it } from "vitest";
import { MeterBallistics, outputMoved } from "../../../../src/mixer/meters/ballistics_model";
import { amplitudeToDb, dbToAmplitude } from "../../../../src/mixer/meters/meter_scale_model";

const db = (values: number[]) => values.map((value) => amplitudeToDb(value));

describe("MeterBallistics", () => {
  it("takes the first readings as they are, a zero at the floor", () => {
    const ballistics = new MeterBallistics();
    ballistics.advance([0.5, 0], 0);
    expect(ballistics.levels()).toEqual([0.5, 0]);
    expect(ballistics.peaks()).toEqual([0.5, 0]);
  });

  it("lets a louder reading take over at once", () => {
    const ballistics = new MeterBallistics();
    ballistics.advance([0.1], 0);
    ballistics.advance([0.9], 1 / 60);
    expect(ballistics.levels()[0]).toBeCloseTo(0.9, 12);
    expect(ballistics.peaks()[0]).toBeCloseTo(0.9, 12);
  });

  it("releases the level at 50 dB/s and holds the peak 1.5 s before decaying it at 15 dB/s", () => {
    const ballistics = new MeterBallistics();
    ballistics.advance([1], 0);
    const rows: [number, number, number][] = [];
    // Ten frames of 0.1 s, then frames of 0.25 s: the hold ends inside the sixth of those.
    for (const seconds of [...Array<number>(10).fill(0.1), ...Array<number>(8).fill(0.25)]) {
      ballistics.advance([0], seconds);
      const [level, peak] = [...db(ballistics.levels()), ...db(ballistics.peaks())];
      rows.push([seconds, level as number, peak as number]);
    }
    let elapsed = 0;
    for (const [seconds, level, peak] of rows) {
      elapsed += seconds;
      expect(level).toBeCloseTo(Math.max(-100, -50 * elapsed), 6);
      expect(peak).toBeCloseTo(-15 * Math.max(0, elapsed - 1.5), 6);
    }
    expect(elapsed).toBeCloseTo(3, 12);
  });

  it("restarts the hold when the reading climbs back to the held peak", () => {
    const ballistics = new MeterBallistics();
    ballistics.advance([1], 0);
    ballistics.advance([0.1], 1.4);
    ballistics.advance([1], 0.1);
    ballistics.advance([0.1], 1.4);
    expect(ballistics.peaks()[0]).toBeCloseTo(1, 12);
    ballistics.advance([0.1], 0.2);
    expect(amplitudeToDb(ballistics.peaks()[0] as number)).toBeCloseTo(-15 * 0.1, 6);
  });

  it("never lets the level or peak fall below the reading", () => {
    const ballistics = new MeterBallistics();
    const quiet = dbToAmplitude(-10);
    ballistics.advance([1], 0);
    ballistics.advance([quiet], 10);
    expect(ballistics.levels()[0]).toBeCloseTo(quiet, 12);
    expect(ballistics.peaks()[0]).toBeCloseTo(quiet, 12);
  });

  it("follows a changed reading count, new readings starting fresh", () => {
    const ballistics = new MeterBallistics();
    ballistics.advance([1], 0);
    ballistics.advance([0, 0.25], 0.1);
    expect(db(ballistics.levels())[0]).toBeCloseTo(-5, 9);
    expect(ballistics.levels()[1]).toBeCloseTo(0.25, 12);
    ballistics.advance([0], 0.1);
    expect(ballistics.levels()).toHaveLength(1);
    expect(ballistics.peaks()).toHaveLength(1);
  });

  it("treats a reading that is not a number as silence", () => {
    const ballistics = new MeterBallistics();
    ballistics.advance([Number.NaN, Number.POSITIVE_INFINITY], 0);
    expect(ballistics.levels()).toEqual([0, 0]);
  });
});

describe("outputMoved", () => {
  it.each([
    ["the same values", [0.5, 0.25], [0.5, 0.25], false],
    ["a move just under the threshold", [0.5], [0.50009], false],
    ["a move below the threshold", [0.5], [0.50005], false],
    ["a move beyond the threshold", [0.5], [0.5002], true],
    ["a fall beyond the threshold", [0.5, 0.25], [0.5, 0.2498], true],
    ["another count", [0.5], [0.5, 0], true],
    ["both empty", [], [], false],
  ])("%s: %s → %s is %s", (_name, shown, next, expected) => {
    expect(outputMoved(shown, next)).toBe(expected);
  });
});
