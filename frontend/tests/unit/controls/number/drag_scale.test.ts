import { describe, expect, it } from "vitest";
import {
  asDragScale,
  decimalPlaces,
  defaultDragScale,
  fineScale,
  formatNumber,
  normalise,
  numberDragFunctions,
  parseNumberText,
  snapTo,
  wholeNumberDragScale,
  type DragScale,
} from "../../../../src/controls/number/drag_scale";
import { createVerticalDrag } from "../../../../src/controls/number/vertical_drag";
import { sliderFraction, sliderValueAt } from "../../../../src/controls/slider_model";

describe("defaultDragScale", () => {
  // span / 250 gives the value per pixel; its leading digit picks a step of 1, 2 or 5 of its power of ten.
  it.each([
    { min: 0, max: 1, interval: 0.002, rate: 250 },
    { min: 0, max: 250, interval: 1, rate: 1 },
    { min: -1, max: 1, interval: 0.005, rate: 125 },
    { min: 20, max: 20000, interval: 50, rate: 250 / 19980 },
    { min: 0, max: 100, interval: 0.2, rate: 2.5 },
    { min: 0, max: 0.001, interval: 0.000002, rate: 250000 },
  ])("spans $min to $max in steps of $interval", ({ min, max, interval, rate }) => {
    const scale = defaultDragScale(min, max)!;
    expect(scale.scale).toBe("linear");
    expect(scale.interval).toBeCloseTo(interval, 12);
    expect(scale.rate).toBeCloseTo(rate, 9);
  });

  it.each([
    [1, 1],
    [2, 1],
    [0, Number.POSITIVE_INFINITY],
    [Number.NEGATIVE_INFINITY, 0],
    [0, Number.NaN],
  ])("gives no drag for the span %s..%s", (min, max) => {
    expect(defaultDragScale(min, max)).toBeUndefined();
  });

  it("makes the fine scale ten times finer in step and speed", () => {
    const fine = fineScale(defaultDragScale(0, 1)!);
    expect(fine.interval).toBeCloseTo(0.0002, 12);
    expect(fine.rate).toBeCloseTo(2500, 9);
  });
});

describe("asDragScale", () => {
  it.each([
    [{ scale: "log", interval: 0.01, rate: 40 }, { scale: "log", interval: 0.01, rate: 40 }],
    [{ scale: "linear", interval: 1, rate: 10, extra: true }, { scale: "linear", interval: 1, rate: 10 }],
    [{ scale: "curve", interval: 1, rate: 10 }, undefined],
    [{ scale: "linear", interval: "1", rate: 10 }, undefined],
    [{ scale: "linear", interval: 1, rate: 0 }, undefined],
    [null, undefined],
    [[1, 2], undefined],
  ])("reads %j", (value, expected) => {
    expect(asDragScale(value)).toEqual(expected);
  });
});

describe("number rules", () => {
  it.each([
    [undefined, undefined, 2],
    [3.9, undefined, 3],
    [-4, undefined, 0],
    [500, undefined, 100],
    [4, true, 0],
  ])("precision %s with whole %s gives %s decimals", (precision, whole, decimals) => {
    expect(decimalPlaces(precision, whole)).toBe(decimals);
  });

  it.each([
    { value: 0.125, decimals: 2, expected: 0.13 },
    { value: -0.125, decimals: 2, expected: -0.12 },
    { value: 2.5, decimals: 0, expected: 3 },
    { value: -2.5, decimals: 0, expected: -2 },
    { value: 1.2345, decimals: 2, min: 2, expected: 2 },
    { value: 99.999, decimals: 2, max: 50, expected: 50 },
    { value: -0.001, decimals: 2, expected: 0 },
  ])("normalises $value to $expected", ({ expected, ...rules }) => {
    const { value, ...bounds } = rules;
    expect(Object.is(normalise(value, bounds), expected)).toBe(true);
  });

  it("formats with exactly the decimals unless a formatter is given", () => {
    expect(formatNumber(1.5, { decimals: 3 })).toBe("1.500");
    expect(formatNumber(7.77, { decimals: 1, max: 5 }, (value) => `${value} dB`)).toBe("5 dB");
  });

  it.each([
    ["0.126", { decimals: 2 }, undefined, 0.13],
    ["12 Hz", { decimals: 0 }, undefined, 12],
    ["150", { decimals: 0, max: 100 }, undefined, 100],
    ["", { decimals: 2 }, undefined, undefined],
    ["abc", { decimals: 2 }, undefined, undefined],
    ["x", { decimals: 2 }, () => Number.POSITIVE_INFINITY, undefined],
    ["x", { decimals: 2 }, () => null, undefined],
    ["half", { decimals: 2 }, () => 0.5, 0.5],
  ])("parses %j", (text, rules, parseValue, expected) => {
    expect(parseNumberText(text, rules, parseValue)).toBe(expected);
  });

  it("snaps to the interval without binary leftovers", () => {
    expect(snapTo(0.31, 0.1)).toBe(0.3);
    expect(snapTo(0.70001, 0.1)).toBe(0.7);
    expect(snapTo(5.3, 0)).toBe(5.3);
  });
});

const inputFunctions = numberDragFunctions;

const step = (clientY: number, shiftKey = false) => ({ clientY, shiftKey });

describe("createVerticalDrag", () => {
  it("waits for the threshold either way, then applies everything accumulated", () => {
    const drag = createVerticalDrag(step(100), 0, inputFunctions(wholeNumberDragScale, { decimals: 0 }), 3);
    expect(drag.move(step(98))).toBeUndefined();
    expect(drag.move(step(100))).toBeUndefined();
    expect(drag.moved()).toBe(false);
    expect(drag.move(step(103))).toBe(0);
    expect(drag.moved()).toBe(true);
    // 3 px down, then 13 px up: a net 10 px is one step.
    expect(drag.move(step(90))).toBe(1);
  });

  it("steps a whole-number input once per 10 px, and with Shift once per 100 px from the last value", () => {
    const drag = createVerticalDrag(step(500), 4, inputFunctions(wholeNumberDragScale, { decimals: 0 }), 3);
    expect(drag.move(step(480))).toBe(6);
    expect(drag.move(step(440, true))).toBe(6);
    expect(drag.fine()).toBe(true);
    expect(drag.move(step(410, true))).toBe(7);
    // Letting go of Shift continues from 7 at the normal scale.
    expect(drag.move(step(400))).toBe(8);
    expect(drag.fine()).toBe(false);
  });

  it("clamps at once, so reversing at a bound responds with the first pixels", () => {
    const functions = inputFunctions(defaultDragScale(0, 1)!, { min: 0, max: 1, decimals: 3 });
    const drag = createVerticalDrag(step(300), 0.9, functions, 3);
    expect(drag.move(step(200))).toBe(1);
    expect(drag.move(step(0))).toBe(1);
    expect(drag.move(step(5))).toBe(0.98);
  });

  it("leaves a log scale at 0 where it is and doubles above 0", () => {
    const log: DragScale = { scale: "log", interval: 0, rate: 50 };
    const atZero = createVerticalDrag(step(200), 0, inputFunctions(log, { decimals: 3 }), 3);
    expect(atZero.move(step(100))).toBe(0);
    const above = createVerticalDrag(step(200), 1, inputFunctions(log, { decimals: 3 }), 3);
    expect(above.move(step(100))).toBe(4);
    expect(above.move(step(150))).toBe(2);
  });

  it("applies the release's own movement, and reports nothing when the threshold was never reached", () => {
    const moved = createVerticalDrag(step(100), 0, inputFunctions(wholeNumberDragScale, { decimals: 0 }), 3);
    moved.move(step(90));
    expect(moved.end(step(70))).toBe(3);
    const still = createVerticalDrag(step(100), 0, inputFunctions(wholeNumberDragScale, { decimals: 0 }), 3);
    expect(still.end(step(102))).toBeUndefined();
  });
});

describe("slider positions", () => {
  it.each([
    { fraction: 0.31, min: 0, max: 1, step: 0.1, value: 0.3 },
    { fraction: 0.5, min: -12, max: 12, step: undefined, value: 0 },
    { fraction: 1.4, min: 0, max: 10, step: 3, value: 9 },
    { fraction: -0.2, min: 2, max: 4, step: undefined, value: 2 },
    { fraction: 0.95, min: 0, max: 10, step: 3, value: 9 },
  ])("takes $fraction of $min to $max (step $step) as $value", ({ fraction, min, max, step: interval, value }) => {
    expect(sliderValueAt(fraction, min, max, interval)).toBe(value);
  });

  it.each([
    [5, 0, 10, 0.5],
    [20, 0, 10, 1],
    [-3, 0, 10, 0],
    [7, 7, 7, 0],
  ])("shows %s of %s..%s at %s", (position, min, max, fraction) => {
    expect(sliderFraction(position, min, max)).toBe(fraction);
  });
});
