import { cleanup, render } from "@solidjs/testing-library";
import { createRoot, createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PlaybackCursor } from "../../../../src/editors/common/playback_cursor";
import type { ClampRange } from "../../../../src/editors/common/playhead_smoother_model";
import { useSmoothedPlayheads } from "../../../../src/editors/common/smoothed_playheads";
import { onAnimationFrame } from "../../../../src/platform/animation_frame";
import type { KeyedPlayhead } from "../../../../src/stores/process/selectors";
import { windowPacingClock } from "../../../../src/stores/process/snapshot_pacing";

let frameRequests: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
  frameRequests = vi.spyOn(globalThis, "requestAnimationFrame");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function smoothed(initial: KeyedPlayhead[], clampRange?: ClampRange) {
  const [readings, setReadings] = createSignal(initial);
  const [clamp, setClamp] = createSignal(clampRange);
  const { positions, dispose } = createRoot((dispose) => ({
    positions: useSmoothedPlayheads(readings, clamp),
    dispose,
  }));
  return { positions, setReadings, setClamp, dispose };
}

const frame = () => vi.advanceTimersToNextFrame();

describe("useSmoothedPlayheads", () => {
  it("glides on the frame loop while a cursor moves and asks for no frame once it halts", () => {
    const now = performance.now();
    const { positions, dispose } = smoothed([{ key: "0@a", position: 100, rate: 1000, audibleAt: now }]);
    expect(positions()).toEqual([100]);
    frame();
    expect(positions()[0]).toBeCloseTo(100 + (performance.now() - now), 6);
    // Past the 250 ms horizon the cursor stands at 350 and the loop lets go.
    vi.advanceTimersByTime(300);
    expect(positions()).toEqual([350]);
    const requested = frameRequests.mock.calls.length;
    vi.advanceTimersByTime(200);
    expect(frameRequests.mock.calls.length).toBe(requested);
    dispose();
  });

  it("asks for no frame for a stopped cursor and follows new readings and clamps without one", () => {
    const now = performance.now();
    const stopped = { key: "0@a", position: 40, rate: 0, audibleAt: now };
    const { positions, setReadings, setClamp, dispose } = smoothed([stopped]);
    expect(positions()).toEqual([40]);
    setClamp({ start: 0, end: 30 });
    expect(positions()).toEqual([30]);
    setReadings([stopped, { ...stopped, key: "1@a", position: -5 }]);
    expect(positions()).toEqual([30, 0]);
    setReadings([]);
    expect(positions()).toEqual([]);
    expect(frameRequests).not.toHaveBeenCalled();
    dispose();
  });

  it("lets go of the frame loop when its owner is disposed", () => {
    const { positions, dispose } = smoothed([{ key: "0@a", position: 0, rate: 1000, audibleAt: performance.now() }]);
    frame();
    const shown = positions()[0];
    dispose();
    frame();
    expect(positions()[0]).toBe(shown);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("shared frame loop", () => {
  it("runs the snapshot pacer's frames on the page's one loop", () => {
    const calls: string[] = [];
    const stop = onAnimationFrame(() => calls.push("painter"));
    windowPacingClock.requestFrame(() => calls.push("pacer"));
    expect(frameRequests).toHaveBeenCalledTimes(1);
    frame();
    windowPacingClock.requestFrame(() => calls.push("pacer again"));
    frame();
    stop();
    frame();
    expect(calls).toEqual(["painter", "pacer", "painter", "pacer again"]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("PlaybackCursor", () => {
  it("centres a line on each x, with heads when asked", () => {
    const [cursors, setCursors] = createSignal([10, 20.5]);
    const { container } = render(() => <PlaybackCursor cursors={cursors()} head class="notes-cursor" offset={46} />);
    const lines = () => [...container.querySelectorAll<HTMLElement>(".playback-cursor")];
    expect(lines().map((line) => [line.className, line.style.transform])).toEqual([
      ["playback-cursor notes-cursor", "translate3d(55.5px, 0, 0)"],
      ["playback-cursor notes-cursor", "translate3d(66px, 0, 0)"],
    ]);
    const head = container.querySelector("svg.playback-cursor-head");
    expect([head?.getAttribute("viewBox"), head?.querySelector("polygon")?.getAttribute("points")]).toEqual([
      "-6 0 12 10",
      "-6,0 6,0 0,10",
    ]);
    setCursors([3]);
    expect(lines().map((line) => line.style.transform)).toEqual(["translate3d(48.5px, 0, 0)"]);
  });

  it("draws bare lines without heads", () => {
    const { container } = render(() => <PlaybackCursor cursors={[0]} head={false} />);
    expect(container.querySelector(".playback-cursor")?.getAttribute("style")).toContain("translate3d(-0.5px, 0, 0)");
    expect(container.querySelector("svg")).toBeNull();
  });
});
