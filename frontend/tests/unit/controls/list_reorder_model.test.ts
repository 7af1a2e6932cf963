import { describe, expect, it } from "vitest";
import { reorderTarget, startsDrag } from "../../../src/controls/list_reorder_model";

// Three rows 20 px high with 4 px gaps: 0-20, 24-44, 48-68; the middle one is narrower.
const rows = [
  { left: 10, right: 110, top: 0, bottom: 20 },
  { left: 20, right: 100, top: 24, bottom: 44 },
  { left: 10, right: 110, top: 48, bottom: 68 },
];
const at = (y: number) => ({ x: 50, y });

describe("reorderTarget on a vertical list", () => {
  it.each([
    ["first after the last", 0, 66, { to: 2, line: { left: 10, right: 110, top: 69, bottom: 71 } }],
    ["last before the first", 2, 2, { to: 0, line: { left: 10, right: 110, top: -3, bottom: -1 } }],
    ["first between the others", 0, 50, { to: 1, line: { left: 10, right: 110, top: 45, bottom: 47 } }],
    ["last between the first two", 2, 12, { to: 1, line: { left: 10, right: 110, top: 21, bottom: 23 } }],
  ])("moves the %s", (_, from, y, expected) => {
    expect(reorderTarget(rows, "y", at(y), from)).toEqual(expected);
  });

  it.each([
    ["its own slot", 1, 30],
    ["the slot right after it", 1, 40],
    ["before the list", 0, -1],
    ["after the list", 0, 69],
  ])("gives no target over %s", (_, from, y) => {
    expect(reorderTarget(rows, "y", at(y), from)).toBeUndefined();
  });

  it("gives no target in an empty list", () => {
    expect(reorderTarget([], "y", at(0), 0)).toBeUndefined();
  });
});

describe("reorderTarget on a horizontal list", () => {
  const columns = rows.map((box) => ({ left: box.top, right: box.bottom, top: box.left, bottom: box.right }));
  it("uses left and right along the list and top and bottom across it", () => {
    expect(reorderTarget(columns, "x", { x: 66, y: 0 }, 0)).toEqual({
      to: 2,
      line: { left: 69, right: 71, top: 10, bottom: 110 },
    });
  });
});

describe("startsDrag", () => {
  it.each([
    [{ x: 4, y: 0 }, false],
    [{ x: 3, y: 3.9 }, false],
    [{ x: 5, y: 0 }, true],
    [{ x: 3, y: 4 }, true],
    [{ x: -5, y: 0 }, true],
  ])("at %o from the press is a drag: %s", (offset, expected) => {
    expect(startsDrag({ x: 100, y: 100 }, { x: 100 + offset.x, y: 100 + offset.y })).toBe(expected);
  });
});
