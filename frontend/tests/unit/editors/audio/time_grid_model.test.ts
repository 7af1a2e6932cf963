import { describe, expect, it } from "vitest";
import { tickLabel, tickStep, timeGridTicks } from "../../../../src/editors/audio/time_grid_model";

describe("tickStep", () => {
  it.each([
    // [pixels per second, step]: doubling up to 50 px, halving while above 120 px, never under 0.125 s.
    [60, 1],
    [50, 1],
    [49, 2],
    [10, 8],
    [120, 1],
    [121, 0.5],
    [500, 0.125],
    [10_000, 0.125],
    [0.5, 128],
  ])("at %f px/s steps %f s", (pixelsPerSecond, step) => {
    expect(tickStep(pixelsPerSecond)).toBe(step);
  });
});

describe("timeGridTicks", () => {
  it("puts 10 s across 600 px at whole seconds, main ticks on the even ones", () => {
    const ticks = timeGridTicks(0, 10, 600);
    expect(ticks.map((tick) => tick.secs)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    expect(ticks.map((tick) => tick.x)).toEqual([0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600]);
    expect(ticks.filter((tick) => tick.isMainTick).map((tick) => tickLabel(tick.secs))).toEqual([
      "0s",
      "2s",
      "4s",
      "6s",
      "8s",
      "10s",
    ]);
  });

  it.each<[string, number, number, number, [number, boolean][]]>([
    // A wide zoom: 0.125 s steps 100 px apart, main ticks every quarter second.
    ["half a second across 400 px", 0, 0.5, 400, [[0, true], [0.125, false], [0.25, true], [0.375, false], [0.5, true]]],
    // 30 px per second gives 2 s steps; ticks start at the first multiple at or after the position.
    ["9 s from 3 s across 270 px", 3, 9, 270, [[4, true], [6, false], [8, true], [10, false], [12, true]]],
    // 600 px over a minute: 10 px per second, 8 s steps, main ticks every 16 s.
    ["a minute across 600 px", 0, 60, 600, [[0, true], [8, false], [16, true], [24, false], [32, true], [40, false], [48, true], [56, false]]],
  ])("places the ticks of %s", (_case, position, duration, width, expected) => {
    expect(timeGridTicks(position, duration, width).map((tick) => [tick.secs, tick.isMainTick])).toEqual(expected);
  });

  it.each([
    ["width 0", 0, 10, 0],
    ["duration 0", 0, 0, 600],
    ["a negative duration", 0, -5, 600],
    ["a position that is no number", Number.NaN, 10, 600],
  ])("draws nothing with %s", (_case, position, duration, width) => {
    expect(timeGridTicks(position, duration, width)).toEqual([]);
  });
});

describe("tickLabel", () => {
  it.each([
    [0, "0s"],
    [0.25, "0.25s"],
    [1.5, "1.50s"],
    [2, "2s"],
    [128, "128s"],
  ])("reads %f s as %s", (secs, label) => {
    expect(tickLabel(secs)).toBe(label);
  });
});
