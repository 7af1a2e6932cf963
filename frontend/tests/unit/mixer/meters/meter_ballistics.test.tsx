import { createRoot, createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useMeterBallistics } from "../../../../src/mixer/meters/meter_ballistics";
import { amplitudeToDb } from "../../../../src/mixer/meters/meter_scale_model";

// Disposed even when a test fails, so that no subscription outlives the fake clock it was made on.
const disposers: (() => void)[] = [];
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
});
afterEach(() => {
  for (const dispose of disposers.splice(0)) dispose();
  vi.useRealTimers();
});

const frame = () => vi.advanceTimersToNextFrame();

function ballistics(initial: number[], enabled = () => true) {
  const [readings, setReadings] = createSignal(initial);
  const { outputs, dispose } = createRoot((dispose) => ({
    outputs: useMeterBallistics(readings, { enabled }),
    dispose,
  }));
  disposers.push(dispose);
  return { ...outputs, setReadings, dispose };
}

describe("useMeterBallistics", () => {
  it("shows nothing before the first frame, then the readings, and a louder reading at once", () => {
    const { levels, peaks, setReadings, dispose } = ballistics([0.25, 0.5]);
    expect(levels()).toEqual([]);
    frame();
    expect([levels(), peaks()]).toEqual([
      [0.25, 0.5],
      [0.25, 0.5],
    ]);
    setReadings([0.9, 0.5]);
    frame();
    expect(levels()[0]).toBeCloseTo(0.9, 12);
    dispose();
  });

  it("lets the level fall at the release rate after silence while the peak holds", () => {
    const { levels, peaks, setReadings, dispose } = ballistics([1]);
    frame();
    setReadings([0]);
    const start = performance.now();
    for (let index = 0; index < 30; index += 1) frame();
    const seconds = (performance.now() - start) / 1000;
    expect(amplitudeToDb(levels()[0] as number)).toBeCloseTo(-50 * seconds, 6);
    expect(peaks()).toEqual([1]);
    vi.advanceTimersByTime(2000);
    expect(amplitudeToDb(peaks()[0] as number)).toBeLessThan(-5);
    dispose();
  });

  it("keeps its outputs through moves under the threshold and replaces them on a changed count", () => {
    const { levels, peaks, setReadings, dispose } = ballistics([0.5]);
    frame();
    const shownLevels = levels();
    const shownPeaks = peaks();
    setReadings([0.50005]);
    frame();
    expect(levels()).toBe(shownLevels);
    expect(peaks()).toBe(shownPeaks);
    setReadings([0.50005, 0]);
    frame();
    expect(levels()).not.toBe(shownLevels);
    expect(levels()).toHaveLength(2);
    expect(peaks()).toHaveLength(2);
    dispose();
  });

  it("does nothing on frames while not enabled and lets go of the loop with its owner", () => {
    const [enabled, setEnabled] = createSignal(false);
    const { levels, dispose } = ballistics([0.5], enabled);
    frame();
    frame();
    expect(levels()).toEqual([]);
    setEnabled(true);
    frame();
    expect(levels()).toEqual([0.5]);
    dispose();
    expect(vi.getTimerCount()).toBe(0);
  });
});
