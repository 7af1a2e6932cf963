import { describe, expect, it } from "vitest";
import {
  bitcrusherDrawing,
  crushedHolds,
  dryPath,
  holdCount,
  quantise,
  waveAmplitude,
  waveY,
  type BitcrusherSettings,
} from "../../../../src/mixer/devices/bitcrusher_wave_model";
import type { ParamSetting } from "../../../../src/mixer/devices/device_view_model";
import { pathPoints } from "./device_view_fixtures";

describe("bitcrusher quantiser", () => {
  it.each([
    // One bit: a step of 1.
    [1, 0.4, 0],
    [1, 0.5, 0],
    [1, 0.6, 1],
    [1, -0.6, -1],
    [1, -0.5, 0],
    [1, 1, 1],
    [1, 1.5, 2],
    [1, -1.5, -2],
    [1, 2.5, 2],
    // Two bits: a step of 0.5.
    [2, 0.25, 0],
    [2, 0.3, 0.5],
    [2, 0.75, 1],
    [2, -0.75, -1],
    [2, -0.2, 0],
    // Three bits: a step of 0.25.
    [3, 0.375, 0.5],
    [3, 0.625, 0.5],
    [3, -0.625, -0.5],
    [3, -0.125, 0],
    // Eight bits: a step of 1/128.
    [8, 0.5, 0.5],
    [8, 0.01, 1 / 128],
    [8, -0.9999, -1],
  ])("with %s bits turns %s into %s", (bits, value, expected) => {
    expect(quantise(value, bits)).toBeCloseTo(expected, 12);
  });

  it("gives a plain zero, not a negative one, for small negative values", () => {
    expect(Object.is(quantise(-0.2, 1), 0)).toBe(true);
  });
});

describe("bitcrusher amplitude", () => {
  it.each([
    ["no level", undefined, false, 1],
    ["a level below 0.001", 0.0005, false, 1],
    ["a level of 0.5", 0.5, false, 0.5],
    ["a level above 1", 2, false, 1],
    ["a bypassed device", 0.5, true, 1],
  ] as const)("is %s → %s", (_, level, bypassed, amplitude) => {
    expect(waveAmplitude(level, bypassed)).toBe(amplitude);
  });
});

describe("bitcrusher holds", () => {
  it.each([
    [44100, 101],
    [880, 2],
    // A hair over a multiple of the tone adds no empty hold.
    [880.0000001, 2],
    [881, 3],
    [440, 1],
    [100, 1],
    [0, 0],
    [-5, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])("a rate of %s Hz holds %s times a cycle", (rate, count) => {
    expect(holdCount(rate)).toBe(count);
  });

  it("follows the dry wave closely at 16 bits and 44.1 kHz, each hold drawn in at least a segment", () => {
    const holds = crushedHolds(1, { bits: 16, rate: 44100, mix: 100 });
    expect(holds).toHaveLength(101);
    // A hold spans 400/100.2 segments of the cycle, so four; the last, shorter, one.
    expect(holds.slice(0, 100).every((hold) => hold.points.length === 5)).toBe(true);
    expect(holds[100]!.points).toHaveLength(2);
    expect(holds[100]!.points.at(-1)![0]).toBe(1);
    for (const hold of holds) {
      expect(hold.value).toBeCloseTo(Math.cos(2 * Math.PI * hold.from), 4);
      // Holding for a hundredth of a cycle drifts at most 2π/100 from the cosine.
      for (const [t, value] of hold.points) expect(Math.abs(value - Math.cos(2 * Math.PI * t))).toBeLessThan(0.065);
    }
    // Consecutive holds meet where one ends.
    expect(holds[1]!.from).toBe(holds[0]!.to);
  });

  it.each([440, 300, 1])("holds the first value for the whole cycle at %s Hz", (rate) => {
    const holds = crushedHolds(0.8, { bits: 4, rate, mix: 100 });
    expect(holds).toHaveLength(1);
    const [hold] = holds;
    expect([hold!.from, hold!.to, hold!.value]).toEqual([0, 1, 0.75]);
    expect(hold!.points).toHaveLength(401);
    expect(new Set(hold!.points.map(([, value]) => value))).toEqual(new Set([0.75]));
  });

  it("draws the dry wave at no mix and the held values at full mix", () => {
    const settings = { bits: 3, rate: 2000 };
    const dry = crushedHolds(1, { ...settings, mix: 0 });
    const wet = crushedHolds(1, { ...settings, mix: 100 });
    const half = crushedHolds(1, { ...settings, mix: 50 });
    for (const [index, hold] of dry.entries()) {
      for (const [k, [t, value]] of hold.points.entries()) {
        const cosine = Math.cos(2 * Math.PI * t);
        expect(value).toBeCloseTo(cosine, 12);
        expect(wet[index]!.points[k]![1]).toBe(wet[index]!.value);
        expect(half[index]!.points[k]![1]).toBeCloseTo((cosine + wet[index]!.value) / 2, 12);
      }
    }
  });

  it("holds -1, 0 or +1 with one bit at full mix", () => {
    const holds = crushedHolds(1, { bits: 1, rate: 2000, mix: 100 });
    expect(holds.map((hold) => hold.value)).toEqual([1, 0, -1, -1, 1]);
  });
});

describe("bitcrusher drawing", () => {
  const at = (value: number, range?: { min: number; max: number }): ParamSetting => ({ value, range });
  const settings = (changes: Partial<BitcrusherSettings> = {}): BitcrusherSettings => ({
    bits: at(4),
    rate: at(4000),
    mix: at(100),
    ...changes,
  });

  it("draws the dry cosine over 401 points from the top of its cycle", () => {
    const points = pathPoints(dryPath(0.5));
    expect(points).toHaveLength(401);
    expect(points[0]).toEqual([0, Number(waveY(0.5).toFixed(2))]);
    expect(points[200]).toEqual([50, Number(waveY(-0.5).toFixed(2))]);
    expect(points[400]).toEqual([100, Number(waveY(0.5).toFixed(2))]);
  });

  it("joins every hold into one path", () => {
    const drawing = bitcrusherDrawing(1, settings());
    const holds = crushedHolds(1, { bits: 4, rate: 4000, mix: 100 });
    expect(pathPoints(drawing.line)).toHaveLength(holds.reduce((sum, hold) => sum + hold.points.length, 0));
    expect(drawing.line!.match(/M/g)).toHaveLength(1);
  });

  it.each([
    [
      "three ranges",
      { bits: at(4, { min: 2, max: 8 }), rate: at(4000, { min: 1000, max: 8000 }), mix: at(50, { min: 0, max: 100 }) },
      true,
      8,
    ],
    ["a driven bit depth", { bits: { value: undefined, range: { min: 2, max: 8 } } }, false, 2],
    // A rate of zero holds nothing: no crushed wave, but the ghost of a reachable rate still draws.
    ["a rate of zero", { rate: at(0, { min: 0, max: 880 }) }, false, 1],
    ["no reach", {}, true, 0],
  ] as const)("with %s: crushed wave %s, %s ghosts", (_, changes, line, ghosts) => {
    const drawing = bitcrusherDrawing(1, settings(changes));
    expect(pathPoints(drawing.dry)).toHaveLength(401);
    expect(drawing.line !== undefined).toBe(line);
    expect(drawing.ghosts).toHaveLength(ghosts);
    expect(drawing.ghosts.every((ghost) => ghost.startsWith("M"))).toBe(true);
  });
});
