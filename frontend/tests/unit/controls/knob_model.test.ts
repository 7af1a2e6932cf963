import { describe, expect, it } from "vitest";
import { createVerticalDrag } from "../../../src/controls/number/vertical_drag";
import {
  arcPath,
  decimalsOf,
  knobDragFunctions,
  knobText,
  logRangeText,
  positionToValue,
  quantise,
  valueArcPath,
  valueToPosition,
  type KnobShape,
} from "../../../src/controls/knob_model";

const linear: KnobShape = { settings: { min: -10, max: 10 } };
const log: KnobShape = { settings: { min: 20, max: 20000, taper: "log" } };
const skewed: KnobShape = { settings: { min: 0, max: 1 }, skew: 2 };
const bipolar: KnobShape = { settings: { min: 0, max: 100 }, bipolarCenter: 20 };
const flat: KnobShape = { settings: { min: 3, max: 3 } };

describe("knob value and position", () => {
  it.each([
    { case: "linear start", shape: linear, value: -10, position: 0 },
    { case: "linear middle", shape: linear, value: 0, position: 0.5 },
    { case: "linear end", shape: linear, value: 10, position: 1 },
    { case: "log geometric middle", shape: log, value: Math.sqrt(20 * 20000), position: 0.5 },
    { case: "skew 2 takes the square root", shape: skewed, value: 0.25, position: 0.5 },
    { case: "bipolar centre at the top", shape: bipolar, value: 20, position: 0.5 },
    { case: "bipolar below the centre", shape: bipolar, value: 10, position: 0.25 },
    { case: "bipolar above the centre", shape: bipolar, value: 60, position: 0.75 },
    { case: "centre at min", shape: { settings: { min: 0, max: 10 }, bipolarCenter: 0 }, value: 0, position: 0.5 },
    { case: "centre at max", shape: { settings: { min: 0, max: 10 }, bipolarCenter: 10 }, value: 10, position: 0.5 },
  ])("$case", ({ shape, value, position }) => {
    expect(valueToPosition(shape, value)).toBeCloseTo(position, 12);
    expect(positionToValue(shape, position)).toBeCloseTo(value, 9);
  });

  it("clamps values and positions and gives the exact ends", () => {
    expect(valueToPosition(linear, 99)).toBe(1);
    expect(valueToPosition(linear, -99)).toBe(0);
    expect(positionToValue(log, 0)).toBe(20);
    expect(positionToValue(log, 1)).toBe(20000);
    expect(positionToValue(log, 1.5)).toBe(20000);
    expect(positionToValue(skewed, -1)).toBe(0);
  });

  it("sits at position 0 and gives min everywhere when min equals max", () => {
    expect(valueToPosition(flat, 3)).toBe(0);
    expect([0, 0.3, 1].map((p) => positionToValue(flat, p))).toEqual([3, 3, 3]);
    const functions = knobDragFunctions(flat, 150);
    const drag = createVerticalDrag({ clientY: 100, shiftKey: false }, 0, functions, 1);
    expect(drag.move({ clientY: 40, shiftKey: false })).toBe(3);
    expect(drag.move({ clientY: 140, shiftKey: true })).toBe(3);
  });

  it.each([0, -1])("refuses a log taper with min %s", (min) => {
    const shape: KnobShape = { settings: { min, max: 10, taper: "log" } };
    expect(() => valueToPosition(shape, 1)).toThrow(`${logRangeText}${min}..10`);
    expect(() => positionToValue(shape, 0.5)).toThrow(logRangeText);
  });
});

describe("quantise", () => {
  const settings = { min: 1, max: 2, step: 0.25 };
  it.each([
    { value: 1.3, fine: false, expected: 1.25 },
    { value: 1.125, fine: false, expected: 1.25 },
    { value: 1.9, fine: false, expected: 2 },
    { value: 3, fine: false, expected: 2 },
    { value: 1.3, fine: true, expected: 1.3 },
    { value: 1.31, fine: true, expected: 1.3 },
  ])("$value (fine $fine) → $expected", ({ value, fine, expected }) => {
    expect(quantise(settings, value, fine)).toBe(expected);
  });

  it("only clamps without a step", () => {
    expect(quantise({ min: 0, max: 1 }, 0.1234567, false)).toBe(0.1234567);
    expect(quantise({ min: 0, max: 1, step: 0 }, 5, false)).toBe(1);
  });

  it("keeps sums of decimal steps clean", () => {
    expect(quantise({ min: 0, max: 1, step: 0.1 }, 0.3, false)).toBe(0.3);
  });
});

describe("knob text", () => {
  it.each([
    { case: "no step: three decimals", settings: { min: 0, max: 1 }, value: 0.12345, fine: false, text: "0.123" },
    { case: "no step: whole", settings: { min: 0, max: 10 }, value: 2, fine: false, text: "2" },
    { case: "on the grid", settings: { min: 0, max: 1, step: 0.01 }, value: 0.12, fine: false, text: "0.12" },
    { case: "off the grid", settings: { min: 0, max: 1, step: 0.01 }, value: 0.125, fine: false, text: "0.125" },
    { case: "fine mode", settings: { min: 0, max: 1, step: 0.01 }, value: 0.12, fine: true, text: "0.120" },
    { case: "exponent-form step", settings: { min: 0, max: 1, step: 1e-7 }, value: 3e-7, fine: false, text: "0.0000003" },
    {
      case: "through a unit format",
      settings: { min: 0, max: 100, step: 1, format: { type: "unit" as const, label: "Hz" } },
      value: 40,
      fine: false,
      text: "40 Hz",
    },
  ])("$case", ({ settings, value, fine, text }) => {
    expect(knobText(settings, value, fine)).toBe(text);
  });

  it("drops trailing zeros for the card", () => {
    expect(knobText({ min: 0, max: 1, step: 0.01 }, 0.1, true, true)).toBe("0.1");
    expect(knobText({ min: 0, max: 10, step: 1 }, 10, false, true)).toBe("10");
  });

  it.each([
    [0.25, 2],
    [1e-7, 7],
    [1.5e-7, 8],
    [100, 0],
    [1e21, 0],
  ])("%s has %s decimals", (value, decimals) => {
    expect(decimalsOf(value)).toBe(decimals);
  });
});

describe("knob arcs", () => {
  const flags = (path: string) => path.split(" ").slice(7, 9).join(" ");
  it.each([
    { from: -135, to: 135, flags: "1 1" },
    { from: -135, to: 0, flags: "0 1" },
    { from: 0, to: -100, flags: "0 0" },
    { from: 135, to: -135, flags: "1 0" },
  ])("$from° to $to° has flags $flags", ({ from, to, flags: expected }) => {
    expect(flags(arcPath(from, to))).toBe(expected);
  });

  it("starts at the point of the first angle", () => {
    expect(arcPath(0, 90).startsWith("M 50 8 A 42 42 0 0 1 92 ")).toBe(true);
  });

  it("draws no bipolar arc at the centre and one from the top elsewhere", () => {
    expect(valueArcPath(0.5, true)).toBe("");
    expect(valueArcPath(0.75, true)).toBe(arcPath(0, 67.5));
    expect(valueArcPath(0.5, false)).toBe(arcPath(-135, 0));
  });
});

describe("knob drag functions", () => {
  it("snaps to the bipolar centre within the detent", () => {
    const functions = knobDragFunctions({ settings: { min: 0, max: 100, step: 1 }, bipolarCenter: 20 }, 100);
    expect(functions.value(0.52, false)).toBe(20);
    expect(functions.value(0.4751, false)).toBe(20);
    expect(functions.value(0.53, false)).toBe(25);
  });

  it("advances by sensitivity, ten times slower when fine, and clamps", () => {
    const functions = knobDragFunctions(linear, 200);
    expect(functions.advance(0.5, 20, false)).toBeCloseTo(0.6);
    expect(functions.advance(0.5, 20, true)).toBeCloseTo(0.51);
    expect(functions.clamp(1.2)).toBe(1);
    expect(functions.clamp(-0.2)).toBe(0);
  });

  it("continues from the last value sent when Shift changes mid-drag", () => {
    const shape: KnobShape = { settings: { min: 0, max: 100, step: 1 } };
    const functions = knobDragFunctions(shape, 100);
    const drag = createVerticalDrag({ clientY: 200, shiftKey: false }, 0, functions, 1);
    expect(drag.move({ clientY: 190, shiftKey: false })).toBe(10);
    expect(drag.move({ clientY: 185, shiftKey: true })).toBe(10.5);
    expect(drag.move({ clientY: 175, shiftKey: false })).toBe(21);
  });
});
