import { cleanup, render } from "@solidjs/testing-library";
import { createEffect, createRoot, createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteActivity } from "../../../../src/backend/protocol/process";
import { NoteMeter } from "../../../../src/mixer/meters/note_meter";
import { velocityColor } from "../../../../src/mixer/meters/note_meter_model";
import { createPitchZoom, type PitchZoom } from "../../../../src/mixer/meters/pitch_zoom";

const disposers: (() => void)[] = [];
// Every fill of every canvas, with the style it was drawn in; a draw starts with the bottom row.
let fills: [string, number, number, number, number][] = [];
let style: HTMLStyleElement;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(10);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(48);
  const context = {
    fillStyle: "",
    globalAlpha: 1,
    fillRect(x: number, y: number, width: number, height: number) {
      fills.push([String(this.fillStyle), x, y, width, height]);
    },
  };
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as unknown as CanvasRenderingContext2D);
  style = document.createElement("style");
  style.textContent = `.note-activity-meter {
    --note-meter-white-row-color: white; --note-meter-black-row-color: black;
    --note-meter-octave-tick-color: tick; --note-meter-edge-height: 3px; }`;
  document.head.append(style);
});
afterEach(() => {
  cleanup();
  for (const dispose of disposers.splice(0)) dispose();
  style.remove();
  fills = [];
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const frame = () => vi.advanceTimersToNextFrame();
const activity = (pitches: [number, number, boolean][], above: NoteActivity["above"] = null): NoteActivity => ({
  pitches: pitches.map(([pitch, velocity, onset]) => ({ pitch, velocity, onset })),
  below: null,
  above,
});

function zoom(): PitchZoom {
  return createRoot((dispose) => {
    disposers.push(dispose);
    return createPitchZoom();
  });
}

// The number of draws since the last call: each draw fills the 24 rows of the window 48 to 72.
function draws(): number {
  const count = fills.filter(([color, , y]) => color === "white" && y === 46).length;
  fills = [];
  return count;
}

describe("createPitchZoom", () => {
  it("widens for the tracked activity on the frame loop and signals only a changed window", () => {
    const pitchZoom = zoom();
    const [notes, setNotes] = createSignal<NoteActivity | undefined>(undefined);
    const changes: string[] = [];
    const stopTracking = createRoot((dispose) => {
      pitchZoom.track(notes);
      createEffect(() => changes.push(`${pitchZoom.window().low}-${pitchZoom.window().high}`));
      return dispose;
    });
    frame();
    frame();
    setNotes(activity([[100, 1, true]]));
    frame();
    frame();
    expect(changes).toEqual(["48-72", "48-120"]);
    stopTracking();
    setNotes(activity([[10, 1, true]]));
    frame();
    expect(pitchZoom.window()).toEqual({ low: 48, high: 120 });
  });
});

describe("NoteMeter", () => {
  it("draws once at mount and then only for new activity, a window change or a running flash", () => {
    const pitchZoom = zoom();
    const [notes, setNotes] = createSignal<NoteActivity | undefined>(undefined);
    render(() => <NoteMeter activity={notes} zoom={pitchZoom} />);
    frame();
    expect(draws()).toBe(1);
    for (let index = 0; index < 5; index += 1) frame();
    expect(draws()).toBe(0);

    // A new note flashes for 0.18 s, eleven frames of 16 ms, and then the meter rests again.
    setNotes(activity([[60, 0.5, true]]));
    frame();
    expect(fills.some(([color]) => color === velocityColor(0.5, 1))).toBe(true);
    for (let index = 0; index < 20; index += 1) frame();
    expect(draws()).toBeGreaterThanOrEqual(11);
    for (let index = 0; index < 5; index += 1) frame();
    expect(draws()).toBe(0);

    // The same note in the next reading, without its onset, draws once and flashes no more.
    setNotes(activity([[60, 0.5, false]]));
    for (let index = 0; index < 5; index += 1) frame();
    expect(draws()).toBe(1);
  });

  it("fades a released note out and then stops drawing", () => {
    const pitchZoom = zoom();
    const [notes, setNotes] = createSignal<NoteActivity | undefined>(activity([[60, 0.5, false]]));
    render(() => <NoteMeter activity={notes} zoom={pitchZoom} />);
    frame();
    draws();
    setNotes(activity([]));
    const lit = () => fills.filter(([color]) => color === velocityColor(0.5, 0)).length;
    frame();
    expect(lit()).toBe(1);
    for (let index = 0; index < 20; index += 1) frame();
    const fadeFrames = draws();
    expect(fadeFrames).toBeGreaterThanOrEqual(11);
    expect(fadeFrames).toBeLessThan(15);
    frame();
    expect([draws(), lit()]).toEqual([0, 0]);
  });

  it("lights the top strip in the colour of the loudest note above the window, in the root's edge height", () => {
    const pitchZoom = zoom();
    const held = activity([[60, 0.2, false]], { velocity: 0.9, onset: false });
    render(() => <NoteMeter activity={() => held} zoom={pitchZoom} />);
    frame();
    expect(fills.filter(([, , y, , height]) => y === 0 && height === 3).map(([color]) => color)).toEqual([
      velocityColor(0.9, 0),
    ]);
  });

  it("labels the octaves when they are tall enough", () => {
    const pitchZoom = zoom();
    const { container } = render(() => <NoteMeter activity={() => undefined} zoom={pitchZoom} labels />);
    frame();
    // 48 px over 24 pitches is 24 px an octave.
    const labels = [...container.querySelectorAll<HTMLElement>(".note-activity-meter-label")];
    expect(labels.map((label) => [label.textContent, label.style.bottom])).toEqual([
      ["C3", `${(0.5 / 24) * 100}%`],
      ["C4", `${(12.5 / 24) * 100}%`],
    ]);
  });
});
