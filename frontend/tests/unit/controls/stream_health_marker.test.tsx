import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createStore, produce } from "solid-js/store";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipId } from "../../../src/backend/protocol/values";
import { createStreamHealthClock } from "../../../src/controls/stream_health_clock";
import { StreamHealthMarker } from "../../../src/controls/stream_health_marker";
import { addCondition, type StreamCondition, type StreamHealth } from "../../../src/stores/process/stream_health";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100_000);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function renderClock(initial: Record<ClipId, StreamHealth> = {}) {
  const [healths, setHealths] = createStore<Record<ClipId, StreamHealth>>(initial);
  render(() => {
    const clock = createStreamHealthClock(() => healths);
    return (
      <>
        <StreamHealthMarker active={clock("a").active} health={clock("a").health} />
        <StreamHealthMarker active={clock("b").active} health={clock("b").health} />
      </>
    );
  });
  const report = (clip: ClipId, condition: StreamCondition) =>
    setHealths(produce((draft) => addCondition(draft, clip, condition, Date.now())));
  return { report };
}

const markers = () => screen.queryAllByLabelText("Stream condition");
const listed = () => [...document.querySelectorAll(".problem-tooltip-list li")].map((item) => item.textContent);

describe("StreamHealthMarker on the stream-health clock", () => {
  it("shows recent conditions newest first and leaves once they age out, the clock running only meanwhile", () => {
    const { report } = renderClock();
    expect(markers()).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);

    report("a", "starved");
    report("a", "starved");
    expect(markers().map((marker) => marker.className)).toEqual(["stream-health-marker warning"]);
    expect(vi.getTimerCount()).toBe(1);

    vi.advanceTimersByTime(3000);
    report("a", "failed");
    const [marker] = markers();
    expect(marker?.className).toBe("stream-health-marker failed");
    expect(marker?.getAttribute("tabindex")).toBe("0");
    fireEvent.mouseEnter(marker!);
    expect(listed()).toEqual(["Failed · 1× this session", "Starved · 2× this session"]);

    // The starved reports are now over 6 s old; the failure is not.
    vi.advanceTimersByTime(3250);
    expect(listed()).toEqual(["Failed · 1× this session"]);
    expect(vi.getTimerCount()).toBe(1);

    vi.advanceTimersByTime(3000);
    expect(markers()).toEqual([]);
    expect(document.querySelector(".floating-tooltip")).toBeNull();
    expect(vi.getTimerCount()).toBe(0);

    // A report after a quiet spell starts the clock again.
    vi.advanceTimersByTime(60_000);
    report("b", "exhausted");
    expect(markers().map((marker) => marker.className)).toEqual(["stream-health-marker warning"]);
    expect(vi.getTimerCount()).toBe(1);
  });

  it("runs no clock for conditions that are already old", () => {
    const old: StreamHealth = { counts: { starved: 4, failed: 0, exhausted: 0 }, starvedAt: 100_000 - 7000 };
    renderClock({ a: old });
    expect(markers()).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("opens its tooltip on focus and closes it on blur, naming a condition without a count by its label", () => {
    const fresh: StreamHealth = { counts: { starved: 0, failed: 0, exhausted: 0 }, exhaustedAt: 100_000 };
    renderClock({ a: fresh });
    const [marker] = markers();
    fireEvent.focus(marker!);
    expect(listed()).toEqual(["Lane exhausted"]);
    fireEvent.blur(marker!);
    expect(listed()).toEqual([]);
  });
});
