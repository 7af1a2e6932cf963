import { describe, expect, it } from "vitest";
import { flagGeometry, laneActive, type FlagSide } from "../../../../src/editors/common/range_model";

describe("range lane", () => {
  it.each([
    ["a plain stretch", 10, 50, { x: 10, width: 40 }],
    ["rounded ends", 10.4, 49.6, { x: 10, width: 40 }],
    ["an inverted stretch", 80, 20, { x: 80, width: 0 }],
    ["an empty stretch", 30, 30, { x: 30, width: 0 }],
  ])("%s", (_name, start, end, expected) => {
    expect(laneActive(start, end)).toEqual(expected);
  });
});

describe("boundary flag", () => {
  // The tab spans tabLeft..tabLeft + height - 1 inclusive.
  it.each<[string, number, FlagSide, number, { lineLeft: number; tabLeft: number; glyphX: number; glyphY: number }]>([
    ["left at 100", 100, "left", 16, { lineLeft: 100, tabLeft: 85, glyphX: 92, glyphY: 48 }],
    ["right at 100", 100, "right", 16, { lineLeft: 100, tabLeft: 100, glyphX: 108, glyphY: 48 }],
    ["left at a fraction", 40.6, "left", 12, { lineLeft: 41, tabLeft: 30, glyphX: 35, glyphY: 46 }],
    ["right at a fraction", 40.4, "right", 12, { lineLeft: 40, tabLeft: 40, glyphX: 46, glyphY: 46 }],
    ["left at 0", 0, "left", 20, { lineLeft: 0, tabLeft: -19, glyphX: -10, glyphY: 50 }],
  ])("%s", (_name, x, side, height, expected) => {
    const geometry = flagGeometry(x, side, 10, 40, height);
    expect(geometry).toEqual({ ...expected, lineHeight: 30 });
    if (side === "left") expect(geometry.tabLeft + height - 1).toBe(geometry.lineLeft);
  });
});
