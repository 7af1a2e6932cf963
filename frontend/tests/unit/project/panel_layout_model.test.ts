import { describe, expect, it } from "vitest";
import {
  clampWidth,
  columnMaximum,
  explorerColumn,
  minimumWindowWidth,
  modulationColumn,
} from "../../../src/project/panel_layout_model";

describe("column widths", () => {
  it.each([
    [100, 180],
    [300.4, 300],
    [300.5, 301],
    [900, 600],
  ])("clamps %d to %d between 180 and 600", (width, clamped) => {
    expect(clampWidth(width, 180, 600)).toBe(clamped);
  });

  it.each([
    ["the clip column has room to spare", 260, 900, 600],
    ["the clip column's slack limits it", 260, 500, 360],
    ["a clip column at its minimum gives nothing", 300, 400, 300],
    ["a clip column squeezed below its minimum gives nothing", 300, 350, 300],
  ])("the maximum when %s", (_, current, clipWidth, maximum) => {
    expect(columnMaximum(explorerColumn, current, clipWidth)).toBe(maximum);
  });

  it.each([
    ["open at the default widths", true, 3, 1309],
    ["closed", false, 3, 969],
    ["with a fractional gap, rounded up", false, 2.5, 968],
  ])("the window's minimum width with the modulation panel %s", (_, open, gap, minimum) => {
    expect(
      minimumWindowWidth({
        explorer: 260,
        inspector: 300,
        modulation: modulationColumn.initial,
        modulationOpen: open,
        gap,
      }),
    ).toBe(minimum);
  });
});
