import { describe, expect, it } from "vitest";
import { coordinate, type ParamSetting } from "../../../../src/mixer/devices/device_view_model";
import {
  curvePath,
  distortionDrawing,
  inputReach,
  inputX,
  outputY,
  segmentCount,
  shaperOf,
  transfer,
  typeIconPoints,
  type DistortionSettings,
  type DistortionShape,
} from "../../../../src/mixer/devices/distortion_curve_model";
import { pathPoints } from "./device_view_fixtures";

describe("shapers", () => {
  it.each([
    ["soft", 0, 0.5, Math.tanh(0.5)],
    ["soft", 0, -3, Math.tanh(-3)],
    ["gentle", 1, 1, Math.SQRT1_2],
    ["gentle", 1, -3, -3 / Math.sqrt(10)],
    ["hard", 2, 0.4, 0.4],
    ["hard", 2, 2, 1],
    ["hard", 2, -7, -1],
    ["asymmetric", 3, 2, Math.tanh(2)],
    ["asymmetric", 3, -1, -0.5],
    ["asymmetric", 3, -3, -0.75],
    ["sine fold", 4, Math.PI / 2, 1],
    ["sine fold", 4, Math.PI, 0],
    ["triangle fold", 5, 0.5, 0.5],
    ["triangle fold", 5, 1, 1],
    ["triangle fold", 5, 1.5, 0.5],
    ["triangle fold", 5, 2, 0],
    ["triangle fold", 5, 3, -1],
    ["triangle fold", 5, 4, 0],
    ["triangle fold", 5, -3, 1],
    ["triangle fold", 5, 5.5, 0.5],
  ])("%s (%s) at %s gives %s", (_name, type, x, y) => {
    expect(shaperOf(type)(x)).toBeCloseTo(y, 12);
  });

  it("rounds and clamps the type index", () => {
    expect(shaperOf(1.6)(2)).toBe(1);
    expect(shaperOf(9)(1.5)).toBe(0.5);
    expect(shaperOf(-2)(0.5)).toBe(Math.tanh(0.5));
  });
});

describe("distortion transfer", () => {
  it.each([
    ["a dry mix passes the input", { type: 0, drive: 24, bias: 30, output: 6, mix: 0 }, 0.6, 0.6],
    ["a wet mix is the shaper", { type: 2, drive: 0, bias: 0, output: 0, mix: 100 }, 1, 1],
    ["drive goes before the shaper", { type: 0, drive: 20, bias: 0, output: 0, mix: 100 }, 0.1, Math.tanh(1)],
    ["output goes after it", { type: 0, drive: 0, bias: 0, output: 20, mix: 100 }, 0.5, 10 * Math.tanh(0.5)],
    ["bias keeps silence silent", { type: 0, drive: 6, bias: 40, output: 0, mix: 100 }, 0, 0],
    [
      "bias moves the working point",
      { type: 0, drive: 0, bias: 50, output: 0, mix: 100 },
      0.5,
      Math.tanh(1) - Math.tanh(0.5),
    ],
    ["a half mix blends", { type: 2, drive: 20, bias: 0, output: 0, mix: 50 }, 0.5, 0.75],
  ])("%s", (_name, shape, x, y) => {
    expect(transfer(shape)(x)).toBeCloseTo(y, 12);
  });

  it("keeps outputs within 30% beyond the box", () => {
    expect([outputY(1.25), outputY(-1.25), outputY(10), outputY(-10)]).toEqual([0, 100, -30, 130]);
    expect([inputX(-1), inputX(0), inputX(1)]).toEqual([0, 50, 100]);
  });
});

const at = (value: number): ParamSetting => ({ value, range: undefined });
const flat: DistortionSettings = { drive: at(12), bias: at(0), output: at(0), mix: at(100) };

describe("distortion curve", () => {
  it("draws 800 segments over the whole input and fewer over a part of it", () => {
    const shape = { type: 0, drive: 12, bias: 0, output: 0, mix: 100 };
    const whole = pathPoints(curvePath(shape));
    expect(whole).toHaveLength(801);
    expect([whole[0]![0], whole[800]![0]]).toEqual([0, 100]);
    expect(pathPoints(curvePath(shape, -0.5, 0.5))).toHaveLength(401);
    expect(pathPoints(curvePath(shape, -0.001, 0.001))).toHaveLength(3);
  });

  // The text point by point, as a path is written: "M" before the first, " L" before each further one.
  function pointByPoint(shape: DistortionShape, from = -1, to = 1): string {
    const output = transfer(shape);
    const segments = segmentCount(from, to);
    return Array.from({ length: segments + 1 }, (_, index) => {
      const x = index === segments ? to : from + ((to - from) * index) / segments;
      return `${index === 0 ? "M" : " L"}${coordinate(inputX(x))},${coordinate(outputY(output(x)))}`;
    }).join("");
  }

  it.each<[string, DistortionShape, number, number]>([
    ["soft, biased and half wet", { type: 0, drive: 12, bias: 10, output: -3, mix: 80 }, -1, 1],
    ["gentle, loud past the box", { type: 1, drive: 18, bias: 0, output: 12, mix: 100 }, -1, 1],
    ["hard over half the input", { type: 2, drive: 6, bias: -20, output: 0, mix: 100 }, -0.5, 0.5],
    ["asymmetric over the least span", { type: 3, drive: 30, bias: -40, output: 3, mix: 60 }, -0.001, 0.001],
    ["sine fold, driven hard", { type: 4, drive: 24, bias: 25, output: -6, mix: 100 }, -1, 1],
    ["triangle fold over an uneven span", { type: 5, drive: 20, bias: 5, output: 0, mix: 90 }, -0.7371, 0.7371],
    ["soft again over the whole input", { type: 0, drive: 12, bias: 10, output: -3, mix: 80 }, -1, 1],
  ])("writes the %s curve point by point", (_name, shape, from, to) => {
    expect(curvePath(shape, from, to)).toBe(pointByPoint(shape, from, to));
  });

  it("keeps each text of a drawing when later curves are drawn over other spans", () => {
    const reaching: DistortionSettings = {
      drive: { value: 14, range: { min: 8, max: 20 } },
      bias: { value: 10, range: { min: -10, max: 30 } },
      output: { value: -3, range: undefined },
      mix: { value: 80, range: { min: 60, max: 100 } },
    };
    const drawn = distortionDrawing(4, reaching, 0.6);
    const shape = { type: 4, drive: 14, bias: 10, output: -3, mix: 80 };
    expect(drawn.full).toBe(pointByPoint(shape));
    expect(drawn.lit).toBe(pointByPoint(shape, -0.6, 0.6));
    expect(drawn.ghosts).toHaveLength(8);
    expect(drawn.ghosts[0]).toBe(pointByPoint({ type: 4, drive: 8, bias: -10, output: -3, mix: 60 }));
    expect(drawn.ghosts[7]).toBe(pointByPoint({ type: 4, drive: 20, bias: 30, output: -3, mix: 100 }));
  });

  it("lights the whole curve for a silent input", () => {
    const drawn = distortionDrawing(0, flat, inputReach(undefined, false));
    expect(drawn.lit).toBe(drawn.full);
    expect(drawn.area).toBe(`${drawn.full} L100.00,50.00 L0.00,50.00 Z`);
  });

  it("lights only the input's span and closes the area along the zero line under it", () => {
    const drawn = distortionDrawing(0, flat, inputReach(0.5, false));
    const lit = pathPoints(drawn.lit);
    expect([lit[0]![0], lit[lit.length - 1]![0]]).toEqual([25, 75]);
    expect(pathPoints(drawn.full)).toHaveLength(801);
    expect(drawn.area).toBe(`${drawn.lit} L75.00,50.00 L25.00,50.00 Z`);
  });

  it.each([
    ["silence", undefined, false, undefined],
    ["a level under the floor", 0.0009, false, undefined],
    ["a level at the floor", 0.001, false, 0.001],
    ["a level", 0.5, false, 0.5],
    ["a level over full scale", 2, false, 1],
    ["a bypassed device", 0.5, true, undefined],
  ])("reaches as far as %s allows", (_name, level, bypassed, reach) => {
    expect(inputReach(level, bypassed)).toBe(reach);
  });

  it("draws a ghost per corner of the four reaches, without a curve while one is driven", () => {
    const reaching: DistortionSettings = {
      drive: { value: 12, range: { min: 6, max: 18 } },
      bias: { value: 0, range: { min: -10, max: 10 } },
      output: { value: 0, range: { min: -3, max: 3 } },
      mix: { value: 100, range: { min: 50, max: 100 } },
    };
    expect(distortionDrawing(3, reaching, undefined).ghosts).toHaveLength(16);
    const driven = distortionDrawing(3, { ...flat, drive: { value: undefined, range: { min: 0, max: 24 } } }, 0.5);
    expect([driven.full, driven.lit, driven.area]).toEqual([undefined, undefined, undefined]);
    expect(driven.ghosts).toEqual([
      curvePath({ type: 3, drive: 0, bias: 0, output: 0, mix: 100 }),
      curvePath({ type: 3, drive: 24, bias: 0, output: 0, mix: 100 }),
    ]);
  });
});

describe("type icons", () => {
  it("draws each shaper in 49 points across the icon, driven harder for the folds", () => {
    const soft = typeIconPoints(0)!.split(" ");
    expect(soft).toHaveLength(49);
    expect([soft[0], soft[24], soft[48]]).toEqual([
      `2.00,${(9 + Math.tanh(3) * 6.5).toFixed(2)}`,
      "12.00,9.00",
      `22.00,${(9 - Math.tanh(3) * 6.5).toFixed(2)}`,
    ]);
    expect(typeIconPoints(4)!.split(" ")[36]).toBe(`17.00,${(9 - Math.sin(2.6) * 6.5).toFixed(2)}`);
    expect([typeIconPoints(6), typeIconPoints(-1)]).toEqual([undefined, undefined]);
  });
});
