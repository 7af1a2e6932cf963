import { describe, expect, it } from "vitest";
import {
  amplitudeToDb,
  createMeterScale,
  dbToAmplitude,
  fullScale,
  gainScale,
  headroomPoints,
  padReadings,
} from "../../../../src/mixer/meters/meter_scale_model";

describe("dB conversions", () => {
  it.each([
    [1, 0],
    [0.5, 20 * Math.log10(0.5)],
    [10, 20],
    [0, -100],
    [-0.5, -100],
  ])("amplitude %s is %s dB", (amplitude, db) => {
    expect(amplitudeToDb(amplitude)).toBeCloseTo(db, 10);
  });

  it.each([
    [0, 1],
    [-6, 10 ** (-6 / 20)],
    [12, 10 ** (12 / 20)],
    [-100, 0],
    [-120, 0],
    [-Infinity, 0],
  ])("%s dB is amplitude %s", (db, amplitude) => {
    expect(dbToAmplitude(db)).toBeCloseTo(amplitude, 10);
  });
});

describe("meter scales", () => {
  it("puts 0 dB at 85% and the headroom at the top", () => {
    expect(headroomPoints(12)).toEqual([
      [-60, 0],
      [-50, 0.0425],
      [-40, 0.10625],
      [-30, 0.2125],
      [-20, 0.425],
      [-10, 0.6375],
      [0, 0.85],
      [12, 1],
    ]);
    expect(headroomPoints(6).at(-1)).toEqual([6, 1]);
    expect(headroomPoints(6).slice(0, -1)).toEqual(headroomPoints(12).slice(0, -1));
  });

  it("gives the full and gain scales their ranges and ticks, top first", () => {
    expect([fullScale.min, fullScale.max, fullScale.ticks]).toEqual([
      -60,
      12,
      [12, 6, 0, -3, -6, -9, -12, -18, -24, -30, -40, -60],
    ]);
    expect([gainScale.min, gainScale.max, gainScale.ticks]).toEqual([-60, 6, [6, 0, -6, -12, -24, -48]]);
  });

  it.each([
    ["full", fullScale, -Infinity, 0],
    ["full", fullScale, -100, 0],
    ["full", fullScale, -60, 0],
    ["full", fullScale, -45, (0.0425 + 0.10625) / 2],
    ["full", fullScale, -20, 0.425],
    ["full", fullScale, 0, 0.85],
    ["full", fullScale, 6, 0.925],
    ["full", fullScale, 12, 1],
    ["full", fullScale, 40, 1],
    ["gain", gainScale, 0, 0.85],
    ["gain", gainScale, 3, 0.925],
    ["gain", gainScale, 6, 1],
    ["gain", gainScale, 12, 1],
  ])("%s scale puts %s dB at %s", (_name, scale, db, ratio) => {
    expect(scale.dbToRatio(db)).toBeCloseTo(ratio, 12);
  });

  it.each([
    [-1, -60],
    [0, -60],
    [0.425, -20],
    [0.85, 0],
    [0.925, 6],
    [1, 12],
    [2, 12],
    [Number.NEGATIVE_INFINITY, -60],
  ])("full scale reads ratio %s as %s dB", (ratio, db) => {
    expect(fullScale.ratioToDb(ratio)).toBeCloseTo(db, 12);
  });

  it("round-trips every dB inside the range and every ratio", () => {
    for (const scale of [fullScale, gainScale]) {
      for (let db = scale.min; db <= scale.max; db += 0.7) {
        expect(scale.ratioToDb(scale.dbToRatio(db))).toBeCloseTo(db, 9);
      }
      for (let ratio = 0; ratio <= 1; ratio += 0.01) {
        expect(scale.dbToRatio(scale.ratioToDb(ratio))).toBeCloseTo(ratio, 9);
      }
    }
  });

  it("holds a one-point scale at its point", () => {
    const scale = createMeterScale([[0, 0.5]], []);
    expect([scale.dbToRatio(-10), scale.dbToRatio(10), scale.ratioToDb(0), scale.ratioToDb(1)]).toEqual([
      0.5, 0.5, 0, 0,
    ]);
  });
});

describe("padReadings", () => {
  it.each([
    ["no list", undefined, 2, [0, 0]],
    ["null", null, 1, [0]],
    ["an empty list", [], 2, [0, 0]],
    ["a shorter list", [0.5], 2, [0.5, 0]],
    ["an exact list", [0.5, 0.25], 2, [0.5, 0.25]],
    ["a longer list", [0.5, 0.25, 0.1], 2, [0.5, 0.25, 0.1]],
    ["notes (no channels)", [], 0, []],
  ])("pads %s", (_name, readings, count, expected) => {
    expect(padReadings(readings, count)).toEqual(expected);
  });

  it("leaves the caller's list alone", () => {
    const readings = [0.5];
    padReadings(readings, 3);
    expect(readings).toEqual([0.5]);
  });
});
