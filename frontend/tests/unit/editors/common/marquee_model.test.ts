import { describe, expect, it } from "vitest";
import { hasMoved, marqueeRect, rectsOverlap } from "../../../../src/editors/common/marquee_model";

const box = { x: 10, y: 10, width: 20, height: 20 };

describe("marquee rectangles", () => {
  it.each([
    ["overlapping", { x: 25, y: 25, width: 10, height: 10 }, true],
    ["inside", { x: 15, y: 15, width: 2, height: 2 }, true],
    ["touching on the right", { x: 30, y: 10, width: 5, height: 5 }, false],
    ["touching on the left", { x: 0, y: 10, width: 10, height: 5 }, false],
    ["touching below", { x: 10, y: 30, width: 5, height: 5 }, false],
    ["apart on y only", { x: 12, y: 40, width: 5, height: 5 }, false],
    ["a zero-width band across it", { x: 20, y: 0, width: 0, height: 50 }, true],
  ])("%s", (_name, other, expected) => {
    expect(rectsOverlap(box, other)).toBe(expected);
    expect(rectsOverlap(other, box)).toBe(expected);
  });

  it("spans the drag from its origin in any direction", () => {
    expect(marqueeRect(50, 60, 10, 20)).toEqual({ x: 50, y: 60, width: 10, height: 20 });
    expect(marqueeRect(50, 60, -10, -20)).toEqual({ x: 40, y: 40, width: 10, height: 20 });
  });

  it("counts a press that travelled more than 3 px as moved", () => {
    expect(hasMoved(3, 0)).toBe(false);
    expect(hasMoved(2, 2)).toBe(false);
    expect(hasMoved(3, 1)).toBe(true);
    expect(hasMoved(0, -3.1)).toBe(true);
  });
});
