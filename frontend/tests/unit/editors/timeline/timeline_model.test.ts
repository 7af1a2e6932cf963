import { describe, expect, it } from "vitest";
import {
  hintLane,
  type ItemGeometry,
  itemGeometry,
  outsideRegions,
  playheadXs,
} from "../../../../src/editors/timeline/timeline_model";

// 10 px a beat, beat 0 at x 16.
const x = (beat: number) => beat * 10 + 16;

describe("itemGeometry", () => {
  // [case, box, shown, expected]: cut sides lose a pixel each; under 30 px the item is widened and padded.
  it.each<[string, [number, number], [number, number], ItemGeometry]>([
    [
      "a whole box",
      [0, 8],
      [0, 8],
      { left: 16, width: 80, cutStart: false, cutEnd: false, padded: false, itemCut: 0, boxLeft: 0, boxWidth: 80 },
    ],
    [
      "a box cut at the start",
      [0, 8],
      [2, 8],
      { left: 37, width: 59, cutStart: true, cutEnd: false, padded: false, itemCut: 21, boxLeft: -21, boxWidth: 80 },
    ],
    [
      "a box cut at the end",
      [0, 8],
      [0, 5],
      { left: 16, width: 49, cutStart: false, cutEnd: true, padded: false, itemCut: 0, boxLeft: 0, boxWidth: 80 },
    ],
    [
      "a box cut at both ends",
      [-2, 8],
      [1, 6],
      { left: 27, width: 48, cutStart: true, cutEnd: true, padded: false, itemCut: 31, boxLeft: -31, boxWidth: 100 },
    ],
    [
      "a box of exactly 30 px",
      [0, 3],
      [0, 3],
      { left: 16, width: 30, cutStart: false, cutEnd: false, padded: false, itemCut: 0, boxLeft: 0, boxWidth: 30 },
    ],
    [
      "a box under 30 px",
      [0, 2],
      [0, 2],
      { left: 16, width: 30, cutStart: false, cutEnd: false, padded: true, itemCut: 0, boxLeft: 0, boxWidth: 20 },
    ],
    [
      "a box cut down to under 30 px",
      [0, 8],
      [4, 6.5],
      { left: 57, width: 30, cutStart: true, cutEnd: true, padded: true, itemCut: 41, boxLeft: -41, boxWidth: 80 },
    ],
    [
      "a box of no width",
      [3, 3],
      [3, 3],
      { left: 46, width: 30, cutStart: false, cutEnd: false, padded: true, itemCut: 0, boxLeft: 0, boxWidth: 0 },
    ],
  ])("places %s", (_case, [boxFrom, boxTo], [from, to], expected) => {
    expect(itemGeometry({ from: boxFrom, to: boxTo }, { from, to }, x)).toEqual(expected);
  });

  it("takes a window that differs from its box only by rounding as uncut", () => {
    const geometry = itemGeometry({ from: 0.1 + 0.2, to: 4 }, { from: 0.3, to: 4 - 1e-12 }, x);
    expect([geometry.cutStart, geometry.cutEnd]).toEqual([false, false]);
  });
});

describe("outsideRegions", () => {
  it.each<[string, [number, number], number, { left: number; width: number }[]]>([
    ["shades both sides of the body", [0, 16], 400, [{ left: 0, width: 16 }, { left: 176, width: 224 }]],
    ["follows a body start held away from 0", [2, 16], 400, [{ left: 0, width: 36 }, { left: 176, width: 224 }]],
    ["shades nothing past a body that reaches the edge", [0, 40], 400, [{ left: 0, width: 16 }, { left: 416, width: 0 }]],
  ])("%s", (_case, [bodyStart, bodyLength], width, expected) => {
    expect(outsideRegions(bodyStart, bodyLength, x, width)).toEqual(expected);
  });
});

describe("hintLane", () => {
  const lane = (count: number) => ({ items: Array.from({ length: count }, () => ({})) });
  it.each<[string, { items: unknown[] }[], number | undefined]>([
    ["no lanes", [], undefined],
    ["empty lanes", [lane(0), lane(0), lane(0)], 0],
    ["a later lane with an item", [lane(0), lane(1)], undefined],
    ["the first lane with an item", [lane(2)], undefined],
  ])("is shown in the first lane for %s only while every lane is empty", (_case, lanes, expected) => {
    expect(hintLane(lanes)).toBe(expected);
  });
});

describe("playheadXs", () => {
  it("maps beats to x and drops those past the content's right edge", () => {
    expect(playheadXs([-1, 0, 4, 38.4, 38.5], x, 400)).toEqual([6, 16, 56, 400]);
  });
});
