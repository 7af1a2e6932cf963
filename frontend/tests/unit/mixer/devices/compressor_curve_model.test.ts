import { describe, expect, it } from "vitest";
import {
  compressorAxes,
  compressorDrawing,
  curveLevels,
  curvePath,
  gainReduction,
  gridLevels,
  levelDot,
  levelX,
  levelY,
  type CompressorShape,
} from "../../../../src/mixer/devices/compressor_curve_model";
import { pathPoints } from "./device_view_fixtures";

// A threshold set between -60 and 0 dB: the level axis runs from -60 to +12 dB, 72 dB over 100 units.
const axes = compressorAxes(-60, 0);
const shape = (extra: Partial<CompressorShape>): CompressorShape => ({
  threshold: -24,
  compression: 50,
  knee: 0,
  makeup: 0,
  ...extra,
});
// The level a curve point stands for, read back from its coordinates.
const inputAt = (x: number) => -60 + (72 * x) / 100;
const outputAt = (y: number) => 12 - (72 * y) / 100;
const half = 0.01; // the two-decimal rounding of a coordinate, in units

describe("compressor axes", () => {
  it("spans the threshold's range and 12 dB above it, the curve kept within 30% beyond the box", () => {
    expect([levelX(axes, -60), levelX(axes, 12), levelY(axes, 12), levelY(axes, -60)]).toEqual([0, 100, 0, 100]);
    expect([levelY(axes, 60), levelY(axes, -120)]).toEqual([-30, 130]);
    expect(gridLevels(axes)).toEqual([-48, -36, -24, -12, 0]);
    expect(gridLevels(compressorAxes(-50, -10))).toEqual([-48, -36, -24, -12, 0]);
  });
});

describe("gain reduction", () => {
  it.each([
    ["below a hard knee", -30, 0, 0],
    ["at a hard knee", -24, 0, 0],
    ["above a hard knee", -12, 0, -6],
    ["below a 12 dB knee", -30, 12, 0],
    ["at the threshold inside the knee", -24, 12, -0.75],
    ["at the knee's top", -18, 12, -3],
    ["above the knee", -12, 12, -6],
  ])("%s", (_name, level, knee, reduction) => {
    expect(gainReduction(level, shape({ knee }))).toBeCloseTo(reduction, 12);
  });
});

describe("compressor curve", () => {
  it("holds the level flat above the threshold, plus makeup, at full compression", () => {
    const points = pathPoints(curvePath(axes, shape({ compression: 100, makeup: 6 })));
    const above = points.filter(([x]) => inputAt(x) > -24 + half);
    expect(above.length).toBeGreaterThan(100);
    for (const [, y] of above) expect(outputAt(y)).toBeCloseTo(-18, 1);
    const below = points.filter(([x]) => inputAt(x) < -24 - half);
    for (const [x, y] of below) expect(outputAt(y)).toBeCloseTo(inputAt(x) + 6, 1);
  });

  it("draws the unity line shifted by the makeup without compression", () => {
    const points = pathPoints(curvePath(axes, shape({ compression: 0, makeup: -12 })));
    for (const [x, y] of points) expect(Math.abs(outputAt(y) - (inputAt(x) - 12))).toBeLessThan(0.02);
    expect(points[0]).toEqual([0, 116.67]);
  });

  it("passes through 289 levels plus the knee's ends and the threshold", () => {
    expect(curveLevels(axes, shape({ threshold: -23.9, knee: 12 }))).toHaveLength(292);
    // Knee points outside the axis are left out.
    expect(curveLevels(axes, shape({ threshold: -60, knee: 12 }))).toHaveLength(290);
    const levels = curveLevels(axes, shape({ threshold: -23.9, knee: 12 }));
    expect(levels).toEqual([...levels].sort((a, b) => a - b));
    expect(levels).toEqual(expect.arrayContaining([-29.9, -23.9, -17.9]));
  });

  it("has a sharp corner at the threshold with no knee", () => {
    const points = pathPoints(curvePath(axes, shape({ threshold: -23.9, compression: 100 })));
    const corner = points.findIndex(([x]) => Math.abs(x - levelX(axes, -23.9)) < half);
    const slope = (a: number, b: number) => {
      const [x1, y1] = points[a]!;
      const [x2, y2] = points[b]!;
      return (outputAt(y2) - outputAt(y1)) / (inputAt(x2) - inputAt(x1));
    };
    expect(slope(corner - 2, corner)).toBeCloseTo(1, 1);
    expect(slope(corner + 1, corner + 3)).toBeCloseTo(0, 1);
  });

  it("bends over a wide knee's span, from T - 6 to T + 6", () => {
    const curved = shape({ threshold: -23.9, compression: 100, knee: 12 });
    const points = pathPoints(curvePath(axes, curved));
    const outputOf = (level: number) => {
      const point = points.find(([x]) => Math.abs(x - levelX(axes, level)) < half);
      return point && outputAt(point[1]);
    };
    expect(outputOf(-29.9)).toBeCloseTo(-29.9, 1);
    // Halfway through the knee a quarter of the over-level is taken off: (6)² / (2 · 12) = 1.5 dB.
    expect(outputOf(-23.9)).toBeCloseTo(-25.4, 1);
    expect(outputOf(-17.9)).toBeCloseTo(-23.9, 1);
    // Inside the knee the level is already turned down, and still never falls.
    const inside = points.filter(([x]) => inputAt(x) > -29.5 && inputAt(x) < -17.9);
    for (const [x, y] of inside) expect(outputAt(y)).toBeLessThan(inputAt(x) - 0.005);
    const outputs = inside.map(([, y]) => outputAt(y));
    for (let index = 1; index < outputs.length; index += 1) {
      expect(outputs[index]!).toBeGreaterThanOrEqual(outputs[index - 1]!);
    }
  });

  it("closes its area along the bottom and draws no curve while a parameter is driven", () => {
    const settings = {
      threshold: { value: -24, range: undefined },
      compression: { value: 50, range: undefined },
      knee: { value: 0, range: undefined },
      makeup: { value: 0, range: undefined },
    };
    const drawn = compressorDrawing(axes, settings);
    expect(drawn.area).toBe(`${drawn.line} L100.00,100.00 L0.00,100.00 Z`);
    expect(drawn.ghosts).toEqual([]);
    const threshold = { value: undefined, range: { min: -40, max: -10 } };
    const driven = compressorDrawing(axes, { ...settings, threshold });
    expect(driven.line).toBeUndefined();
    expect(driven.ghosts).toEqual([
      curvePath(axes, shape({ threshold: -40 })),
      curvePath(axes, shape({ threshold: -10 })),
    ]);
  });

  it.each([
    ["below the axis", -70, undefined],
    ["at its bottom", -60, { x: 0, y: 100 }],
    ["above the top, held at the top", 20, { x: 100, y: levelY(axes, 12 - 18) }],
  ])("places the level dot for an input %s", (_name, db, dot) => {
    const at = levelDot(axes, shape({ compression: 50, threshold: -24 }), db);
    if (!dot) return expect(at).toBeUndefined();
    expect(at?.x).toBeCloseTo(dot.x, 9);
    expect(at?.y).toBeCloseTo(dot.y, 9);
  });
});
