import { describe, expect, it } from "vitest";
import { neededWindow, type PitchWindow, PitchZoomModel } from "../../../../src/mixer/meters/pitch_zoom_model";

describe("neededWindow", () => {
  it.each([
    ["a note at 60", 60, 60, { low: 48, high: 72 }],
    ["a note at 0, grown up from the bottom", 0, 0, { low: 0, high: 24 }],
    ["a note at 127, up blocked at 128 then down", 127, 127, { low: 96, high: 128 }],
    ["a note at 110, grown up to the limit, then down", 110, 110, { low: 96, high: 128 }],
    ["a note at 71, the margin reaching the next octave", 71, 71, { low: 60, high: 84 }],
    ["notes 50 to 55, alternating up then down", 50, 55, { low: 48, high: 72 }],
    ["notes 61 to 62, grown up then down", 61, 62, { low: 48, high: 72 }],
    ["notes 60 to 100", 60, 100, { low: 48, high: 108 }],
    ["the whole range", 0, 127, { low: 0, high: 128 }],
  ])("%s", (_name, lowest, highest, expected) => {
    expect(neededWindow(lowest, highest)).toEqual(expected);
  });
});

// Frames of 1/8 s (exact in binary, so times compare exactly); `notes(t)` gives the pitches sounding at t.
function run(model: PitchZoomModel, from: number, to: number, notes: (time: number) => number[]): PitchWindow[] {
  const windows: PitchWindow[] = [];
  for (let step = from * 8; step <= to * 8; step += 1) {
    windows.push(model.advance(step / 8, step === 0 ? 0 : 1 / 8, notes(step / 8)));
  }
  return windows;
}

const at = (windows: PitchWindow[], time: number) => windows[time * 8];

describe("PitchZoomModel", () => {
  it("keeps the start window while no note was ever seen", () => {
    const windows = run(new PitchZoomModel(), 0, 10, () => []);
    expect(windows.every((window) => window.low === 48 && window.high === 72)).toBe(true);
  });

  it("widens at once for a far note and narrows only 4 s after forgetting it, easing in", () => {
    const model = new PitchZoomModel();
    // 60 sounds throughout, 100 for the first second.
    const windows = run(model, 0, 10, (time) => (time <= 1 ? [60, 100] : [60]));
    expect(at(windows, 0)).toEqual({ low: 48, high: 108 });
    // 100 is forgotten at 4.125 (more than 3 s after 1.0); the target waits until 8.125.
    expect(at(windows, 8)).toEqual({ low: 48, high: 108 });
    expect(model.targetWindow()).toEqual({ low: 48, high: 72 });
    // Each frame closes min(1, 4/8) of the remaining gap.
    expect(windows.slice(8.125 * 8, 8.125 * 8 + 3).map((window) => window.high)).toEqual([90, 81, 76.5]);
    expect(at(windows, 10)).toEqual({ low: 48, high: 72 });
    // Closing halves the gap each frame and snaps to the target under 0.01.
    const highs = windows.slice(8.125 * 8).map((window) => window.high);
    expect(highs.filter((high) => high !== 72).every((high) => high - 72 >= 0.01)).toBe(true);
  });

  it("stops the narrowing clock when the far note returns before the wait is over", () => {
    const model = new PitchZoomModel();
    const windows = run(model, 0, 12, (time) => (time <= 1 || (time >= 6 && time <= 6.5) ? [60, 100] : [60]));
    // 100 is forgotten again at 9.625, so narrowing waits until 13.625.
    expect(at(windows, 12)).toEqual({ low: 48, high: 108 });
  });

  it.each([
    ["the bottom", [0], { low: 0, high: 72 }, { low: 0, high: 24 }],
    ["the top", [127], { low: 48, high: 128 }, { low: 96, high: 128 }],
  ])("widens to notes at %s and narrows to a window blocked at the end", (_name, pitches, widened, narrowed) => {
    const model = new PitchZoomModel();
    const windows = run(model, 0, 20, () => pitches);
    expect(at(windows, 0)).toEqual(widened);
    expect(at(windows, 20)).toEqual(narrowed);
  });

  it("widens both ends at once when notes spread during a narrowing", () => {
    const model = new PitchZoomModel();
    run(model, 0, 1, () => [100]);
    const windows = run(model, 1.125, 6, (time) => (time < 5.5 ? [] : [20]));
    // 100 forgotten, nothing seen: the target stays until a low note widens it at once.
    expect(at(windows, 5.375 - 1.125)).toEqual({ low: 48, high: 120 });
    expect(at(windows, 5.5 - 1.125)).toEqual({ low: 12, high: 120 });
  });
});
