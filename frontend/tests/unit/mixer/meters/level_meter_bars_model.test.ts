import { describe, expect, it } from "vitest";
import {
  barLayout,
  barRect,
  gradientStops,
  innerBreadth,
  innerLength,
  levelRatio,
  orientationOf,
  tickMarks,
} from "../../../../src/mixer/meters/level_meter_bars_model";
import { createMeterScale, fullScale, gainScale } from "../../../../src/mixer/meters/meter_scale_model";

describe("orientation and inner size", () => {
  it.each([
    [{ width: 8, height: 100 }, "vertical", 98, 6],
    [{ width: 100, height: 8 }, "horizontal", 98, 6],
    [{ width: 20, height: 20 }, "vertical", 18, 18],
    [{ width: 1, height: 1 }, "vertical", 0, -1],
    [{ width: 0, height: 0 }, "vertical", 0, -2],
  ])("%o is %s with length %s and breadth %s", (size, orientation, length, breadth) => {
    expect([orientationOf(size), innerLength(size), innerBreadth(size)]).toEqual([orientation, length, breadth]);
  });
});

describe("barLayout", () => {
  it.each([
    // [inner size across the bars, bars, bar size, gap, starts]
    ["one bar of a meter 8 px wide", 6, 1, 6, 0, [1]],
    ["two bars of a meter 9 px wide", 7, 2, 3, 1, [1, 5]],
    ["three bars of a meter 6 px wide, too narrow for gaps", 4, 3, 4 / 3, 0, [1, 1 + 4 / 3, 1 + 8 / 3]],
    ["two bars of exactly 2 px with a gap", 5, 2, 2, 1, [1, 4]],
    ["two bars just under 2 px lose the gap", 4, 2, 2, 0, [1, 3]],
    ["two bars of a strip 20 px high", 18, 2, 8.5, 1, [1, 10.5]],
    ["eight bars", 30, 8, 23 / 8, 1, Array.from({ length: 8 }, (_, i) => 1 + i * (23 / 8 + 1))],
    ["a size of nothing", 0, 2, 0, 0, []],
    ["a negative size", -1, 2, 0, 0, []],
    ["no bars", 20, 0, 0, 0, []],
  ])("%s", (_name, size, count, barSize, gap, starts) => {
    const layout = barLayout(size, count);
    expect(layout.barSize).toBeCloseTo(barSize, 12);
    expect(layout.gap).toBe(gap);
    expect(layout.starts).toHaveLength(starts.length);
    layout.starts.forEach((start, index) => expect(start).toBeCloseTo(starts[index] as number, 12));
  });
});

describe("barRect", () => {
  it.each([
    ["vertical, full", "vertical", 1, { x: 5, y: 1, width: 3, height: 98 }],
    ["vertical, a quarter", "vertical", 0.25, { x: 5, y: 1 + 98 * 0.75, width: 3, height: 24.5 }],
    ["vertical, empty", "vertical", 0, { x: 5, y: 99, width: 3, height: 0 }],
    ["horizontal, a quarter", "horizontal", 0.25, { x: 1, y: 5, width: 24.5, height: 3 }],
  ] as const)("%s", (_name, orientation, ratio, rect) => {
    expect(barRect(orientation, 98, 5, 3, ratio)).toEqual(rect);
  });

  it("puts a zero reading at the bottom of the full scale and 1.0 at 85%", () => {
    expect([levelRatio(fullScale, 0), levelRatio(fullScale, 0.0005), levelRatio(fullScale, 1)]).toEqual([0, 0, 0.85]);
  });
});

describe("gradientStops", () => {
  it("runs the full scale from green through a hard orange-red change at 0 dB to red", () => {
    expect(gradientStops(fullScale).map(({ offset, color }) => [Number.parseFloat(offset), color])).toEqual([
      [0, "rgb(31, 94, 0)"],
      [expect.closeTo(10.625, 9), "rgb(55, 161, 0)"],
      [expect.closeTo(46.75, 9), "rgb(12, 255, 23)"],
      [expect.closeTo(72.25, 9), "rgb(255, 255, 0)"],
      [85, "rgb(255, 154, 0)"],
      [85, "rgb(255, 51, 0)"],
      [100, "rgb(190, 0, 0)"],
    ]);
    expect(gradientStops(fullScale).every(({ offset }) => offset.endsWith("%"))).toBe(true);
  });

  it("ends the gain scale's red at its 6 dB top", () => {
    expect(gradientStops(gainScale).map(({ offset, color }) => [Number.parseFloat(offset), color]).slice(-3)).toEqual([
      [85, "rgb(255, 154, 0)"],
      [85, "rgb(255, 51, 0)"],
      [100, "rgb(190, 0, 0)"],
    ]);
  });

  it("drops the stops outside a scale and the red without headroom", () => {
    const narrow = createMeterScale(
      [
        [-30, 0],
        [0, 1],
      ],
      [],
    );
    expect(gradientStops(narrow)).toEqual([
      { offset: "0%", color: "rgb(31, 94, 0)" },
      { offset: "40%", color: "rgb(12, 255, 23)" },
      { offset: "80%", color: "rgb(255, 255, 0)" },
      { offset: "100%", color: "rgb(255, 154, 0)" },
    ]);
  });
});

describe("tickMarks", () => {
  it("labels the full scale's ticks by magnitude, +12 and -12 both as 12, clamped inside the column", () => {
    const marks = tickMarks(fullScale.ticks, fullScale.dbToRatio, 98);
    expect(marks.map((mark) => mark.label)).toEqual(
      ["12", "6", "0", "3", "6", "9", "12", "18", "24", "30", "40", "60"],
    );
    expect(marks[0]?.y).toBe(0.5);
    expect(marks[2]?.y).toBeCloseTo(98 * 0.15, 9);
    expect(marks.at(-1)?.y).toBe(97.5);
  });
});
