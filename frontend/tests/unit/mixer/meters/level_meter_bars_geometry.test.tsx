import { createRoot, createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLevelMeterBarsGeometry } from "../../../../src/mixer/meters/level_meter_bars_geometry";
import { useMeterBallistics } from "../../../../src/mixer/meters/meter_ballistics";
import { fullScale, gainScale } from "../../../../src/mixer/meters/meter_scale_model";

const disposers: (() => void)[] = [];
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
});
afterEach(() => {
  for (const dispose of disposers.splice(0)) dispose();
  vi.useRealTimers();
});

const frame = () => vi.advanceTimersToNextFrame();

function geometry(readings: number[]) {
  const [rms, setRms] = createSignal(readings);
  const [size, setSize] = createSignal({ width: 9, height: 100 });
  const [range, setRange] = createSignal(fullScale);
  const { bars, dispose } = createRoot((dispose) => ({
    bars: createLevelMeterBarsGeometry(
      {
        get rms() {
          return rms();
        },
        get peak() {
          return rms();
        },
        get range() {
          return range();
        },
      },
      size,
    ),
    dispose,
  }));
  disposers.push(dispose);
  return { bars, setRms, setSize, setRange, dispose };
}

describe("createLevelMeterBarsGeometry", () => {
  it("shows a new size or scale at once, between frames, and keeps its shapes while nothing moves", () => {
    const { bars, setSize, setRange } = geometry([1, 0.1]);
    frame();
    const heights = () => bars.rmsBars().map((rect) => Number(rect.height.toFixed(6)));
    // 1.0 at 0 dB, 85% of the 98 px inner length; 0.1 at -20 dB, 42.5%.
    expect(heights()).toEqual([83.3, 41.65]);
    const shown = bars.rmsBars();
    frame();
    expect(bars.rmsBars()).toBe(shown);
    setSize({ width: 9, height: 200 });
    expect(heights()).toEqual([168.3, 84.15]);
    expect(bars.holdLines().map((line) => Number(line.y1.toFixed(6)))).toEqual([30.7, 114.85]);
    setRange(gainScale);
    expect(bars.rmsBars()[0]?.height).toBeCloseTo(198 * 0.85, 9);
    frame();
    expect(bars.rmsBars()[0]?.height).toBeCloseTo(198 * 0.85, 9);
  });

  it("lays out a changed number of bars from the next frame on", () => {
    const { bars, setRms } = geometry([0.5, 0.5]);
    frame();
    expect([bars.tracks().length, bars.rmsBars().length]).toEqual([2, 2]);
    setRms([0.5, 0.5, 0.5]);
    frame();
    expect([bars.tracks().length, bars.rmsBars().length, bars.holdLines().length]).toEqual([3, 3, 3]);
    // Three bars in 7 px leave no room for gaps.
    expect(bars.shape().layout.starts.map((start) => Number(start.toFixed(6)))).toEqual([1, 3.333333, 5.666667]);
  });

  it("shares the frame loop among meters and lets go of it with the last", () => {
    const first = geometry([0.5]);
    const [readings] = createSignal([0.25]);
    const second = createRoot((dispose) => ({ outputs: useMeterBallistics(readings), dispose }));
    disposers.push(second.dispose);
    frame();
    first.dispose();
    frame();
    expect(second.outputs.levels()).toEqual([0.25]);
    expect(vi.getTimerCount()).toBe(1);
    second.dispose();
    expect(vi.getTimerCount()).toBe(0);
  });
});
