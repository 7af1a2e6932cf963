import { describe, expect, it } from "vitest";
import { placeTooltip } from "../../../src/controls/floating_tooltip_model";

const window = { width: 800, height: 600 };
const tooltip = { width: 100, height: 20 };
const above = { side: false, centerX: false, offsetX: 12, offsetY: 12 };
const side = { side: true, centerX: false, offsetX: 4, offsetY: 8 };

describe("placeTooltip", () => {
  it.each([
    ["above, offset right of the anchor", { x: 300, y: 200, yBelow: 220 }, above, { left: 312, top: 168 }],
    ["centred above", { x: 300, y: 200 }, { ...above, centerX: true, offsetX: 0 }, { left: 250, top: 168 }],
    ["below when there is no room above", { x: 300, y: 30, yBelow: 50 }, above, { left: 312, top: 62 }],
    ["below the pointer's y without yBelow", { x: 300, y: 30 }, above, { left: 312, top: 42 }],
    ["pushed inside from the right edge", { x: 790, y: 200 }, above, { left: 692, top: 168 }],
    ["beside, on the left when it fits", { x: 300, xRight: 340, y: 100 }, side, { left: 196, top: 90 }],
    ["beside, on the right near the left edge", { x: 50, xRight: 90, y: 100 }, side, { left: 94, top: 90 }],
    ["beside, pushed down from the top edge", { x: 300, xRight: 340, y: 2 }, side, { left: 196, top: 8 }],
  ])("places a tooltip %s", (_, anchor, placement, expected) => {
    expect(placeTooltip(anchor, tooltip, window, placement)).toEqual(expected);
  });

  it("keeps a tooltip larger than the window at the margin from the left and top", () => {
    const huge = { width: 1000, height: 700 };
    expect(placeTooltip({ x: 400, y: 300 }, huge, window, above)).toEqual({ left: 8, top: 8 });
    expect(placeTooltip({ x: 400, y: 300 }, huge, window, side)).toEqual({ left: 8, top: 8 });
  });
});
