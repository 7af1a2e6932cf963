import { describe, expect, it } from "vitest";
import {
  cutoffReadout,
  effectiveCutoff,
  filterCurve,
  filterDrawing,
  filterModes,
  frequencyText,
  frequencyX,
  ghostPairs,
  levelY,
  magnitude,
  type FilterBounds,
} from "../../../../src/mixer/devices/filter_response_model";
import { pathPoints } from "./device_view_fixtures";

const bounds: FilterBounds = { fmin: 20, fmax: 20000, qmin: 0.1, qmax: 10, sampleRate: 48000 };

// The second-order section's gain evaluated directly in complex numbers, H(s) = N(s) / (s² + s/Q + 1) at
// s = jw, with the cutoff prewarped the way a bilinear filter places it.
function direct(frequency: number, mode: number, cutoff: number, q: number, rate: number): number {
  const w = Math.tan((Math.PI * frequency) / rate) / Math.tan((Math.PI * cutoff) / rate);
  const denominator = { re: 1 - w * w, im: w / q };
  const numerator = [
    { re: 1, im: 0 },
    { re: -w * w, im: 0 },
    { re: 0, im: w / q },
    { re: 1 - w * w, im: 0 },
  ][mode]!;
  return 20 * Math.log10(Math.hypot(numerator.re, numerator.im) / Math.hypot(denominator.re, denominator.im));
}

describe("filter magnitude", () => {
  const modes = Object.entries(filterModes);
  const cases = modes.flatMap(([name, mode]) =>
    [50, 1400, 15000].flatMap((frequency) => [0.5, 4].map((q) => [name, mode, frequency, q] as const)),
  );

  it.each(cases)("%s at %s Hz, Q %s, matches the section's gain", (_name, mode, frequency, q) => {
    expect(magnitude(frequency, mode, 1000, q, bounds)).toBeCloseTo(direct(frequency, mode, 1000, q, 48000), 9);
  });

  it("reads the known points of the four responses", () => {
    // At the cutoff low- and high-pass stand at Q (in dB), band-pass at 0 dB and the notch is silent.
    expect(magnitude(1000, filterModes.lowPass, 1000, 0.5, bounds)).toBeCloseTo(-6.0206, 3);
    expect(magnitude(1000, filterModes.highPass, 1000, 4, bounds)).toBeCloseTo(12.0412, 3);
    expect(magnitude(1000, filterModes.bandPass, 1000, 4, bounds)).toBeCloseTo(0, 9);
    expect(magnitude(1000, filterModes.notch, 1000, 4, bounds)).toBe(-Infinity);
    // A resonance beyond its range is held at its end.
    expect(magnitude(1000, filterModes.lowPass, 1000, 50, bounds)).toBeCloseTo(20, 9);
  });
});

describe("filter curve", () => {
  it("draws 512 points over the frequency axis for a rate above twice its top", () => {
    const { line, area } = filterCurve(filterModes.lowPass, 1000, 0.707, bounds);
    const points = pathPoints(line);
    expect(points).toHaveLength(512);
    expect(points[0]).toEqual([0, Number(levelY(0).toFixed(2))]);
    expect(points[511]?.[0]).toBe(100);
    expect(area).toBe(`${line} L100.00,100.00 L0.00,100.00 Z`);
  });

  it("skips the points at or above half the rate and closes the area at the last one drawn", () => {
    const rate = { ...bounds, sampleRate: 16000 };
    const { line, area } = filterCurve(filterModes.highPass, 1000, 0.707, rate);
    const points = pathPoints(line);
    const below = Array.from({ length: 512 }, (_, i) => 20 * Math.exp((Math.log(1000) * i) / 511)).filter(
      (frequency) => frequency < 8000,
    );
    expect(points).toHaveLength(below.length);
    const last = points[points.length - 1]!;
    expect(last[0]).toBeCloseTo((100 * (below.length - 1)) / 511, 2);
    expect(area.endsWith(` L${last[0].toFixed(2)},100.00 L0.00,100.00 Z`)).toBe(true);
  });

  it("keeps levels within 30% beyond the box, a silent notch at the bottom", () => {
    expect([levelY(21), levelY(-30), levelY(60), levelY(-Infinity)]).toEqual([0, 100, -30, 130]);
    expect(frequencyX(20, bounds)).toBe(0);
    expect(frequencyX(20000, bounds)).toBeCloseTo(100, 12);
  });
});

describe("effective cutoff and readout", () => {
  const rate44 = { ...bounds, fmax: 22000, sampleRate: 44100 };

  it.each([
    ["inside the range", 1000, bounds, 1000],
    ["below the range", 5, bounds, 20],
    ["above the range", 30000, bounds, 20000],
    ["beyond 0.49 of the rate", 22000, rate44, 0.49 * 44100],
    ["at a rate so low the limit falls under the range", 1000, { ...bounds, sampleRate: 30 }, 20],
  ])("limits a cutoff %s", (_name, cutoff, where, expected) => {
    expect(effectiveCutoff(cutoff, where)).toBeCloseTo(expected, 9);
  });

  it("draws and reads a cutoff beyond the limit at the limit", () => {
    const limited = 0.49 * 44100;
    expect(cutoffReadout({ value: 22000, range: undefined }, rate44)).toBe("21.6 kHz");
    expect(filterCurve(filterModes.lowPass, 22000, 0.707, rate44)).toEqual(
      filterCurve(filterModes.lowPass, limited, 0.707, rate44),
    );
  });

  it.each([
    [440, "440 Hz"],
    [999.4, "999 Hz"],
    [1000, "1.0 kHz"],
    [12345, "12.3 kHz"],
  ])("writes %s Hz as %s", (frequency, text) => {
    expect(frequencyText(frequency)).toBe(text);
  });

  it.each([
    ["a value", { value: 440, range: { min: 200, max: 2000 } }, "440 Hz"],
    ["a driven range", { value: undefined, range: { min: 2000, max: 200 } }, "200 Hz – 2.0 kHz"],
    ["a driven range beyond the limit", { value: undefined, range: { min: 22000, max: 21900 } }, "21.6 kHz"],
    ["nothing", { value: undefined, range: undefined }, undefined],
  ])("reads out %s", (_name, cutoff, text) => {
    expect(cutoffReadout(cutoff, rate44)).toBe(text);
  });
});

describe("filter ghosts", () => {
  it.each([
    [
      "a cutoff reach keeps the cutoff",
      { value: 1000, range: { min: 500, max: 2000 } },
      { value: 1, range: undefined },
      [
        [500, 1],
        [2000, 1],
      ],
    ],
    ["no reach draws none", { value: 1000, range: { min: 1000, max: 1000 } }, { value: 1, range: undefined }, []],
    [
      "a driven resonance pairs every cutoff with its ends",
      { value: 1000, range: { min: 500, max: 2000 } },
      { value: undefined, range: { min: 0.5, max: 2 } },
      [[1000, 0.5], [1000, 2], [500, 0.5], [500, 2], [2000, 0.5], [2000, 2]],
    ],
    [
      "a driven cutoff with a collapsed range",
      { value: undefined, range: { min: 800, max: 800 } },
      { value: 1, range: undefined },
      [[800, 1]],
    ],
  ])("%s", (_name, cutoff, resonance, pairs) => {
    expect(ghostPairs(cutoff, resonance)).toEqual(pairs);
  });

  it("draws the ghosts but no curve while the cutoff is driven", () => {
    const drawn = filterDrawing(
      filterModes.bandPass,
      { value: undefined, range: { min: 500, max: 2000 } },
      { value: 1, range: undefined },
      bounds,
    );
    expect(drawn.curve).toBeUndefined();
    expect(drawn.ghosts).toEqual([
      filterCurve(filterModes.bandPass, 500, 1, bounds).line,
      filterCurve(filterModes.bandPass, 2000, 1, bounds).line,
    ]);
  });
});
