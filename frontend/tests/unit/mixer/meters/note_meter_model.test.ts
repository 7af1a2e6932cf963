import { describe, expect, it } from "vitest";
import type { NoteActivity } from "../../../../src/backend/protocol/process";
import {
  type MeterContext,
  type NoteMeterColors,
  NoteMeterState,
  octaveLabels,
  velocityColor,
} from "../../../../src/mixer/meters/note_meter_model";
import { rampHighlightColor } from "../../../../src/vocabulary/colors";

const colors: NoteMeterColors = { whiteRow: "white", blackRow: "black", octaveTick: "tick", edgeHeight: 2 };
const window = { low: 48, high: 72 };

type Fill = [color: string, alpha: number, x: number, y: number, width: number, height: number];

function recorder(): MeterContext & { fills: Fill[] } {
  const fills: Fill[] = [];
  return {
    fills,
    fillStyle: "",
    globalAlpha: 1,
    fillRect(x, y, width, height) {
      fills.push([String(this.fillStyle), this.globalAlpha, x, y, width, height]);
    },
  };
}

// The fills after the rows: lit notes and edge strips.
function lit(state: NoteMeterState, now: number, height = 48, pixelRatio = 1): Fill[] {
  const context = recorder();
  state.draw(context, window, 10, height, pixelRatio, colors, now);
  return context.fills.filter(([color]) => !["white", "black", "tick"].includes(color));
}

const activity = (
  pitches: [number, number, boolean][],
  edges: Partial<Pick<NoteActivity, "above" | "below">> = {},
): NoteActivity => ({
  pitches: pitches.map(([pitch, velocity, onset]) => ({ pitch, velocity, onset })),
  below: edges.below ?? null,
  above: edges.above ?? null,
});

describe("velocityColor", () => {
  it("is the highlight ramp at the quantised velocity and flash, the same text for one key", () => {
    expect(velocityColor(0.5, 1)).toBe(rampHighlightColor(64 / 127, 1));
    expect(velocityColor(0.501, 0.02)).toBe(velocityColor(64 / 127, 0));
    expect(velocityColor(2, -1)).toBe(rampHighlightColor(1, 0));
    expect(velocityColor(0.5, 0)).not.toBe(velocityColor(0.5, 1));
  });
});

describe("NoteMeterState drawing", () => {
  it("fills rows of the window top to bottom with black-key colours and a tick under each C", () => {
    const context = recorder();
    new NoteMeterState().draw(context, window, 10, 48, 1, colors, 0);
    const rows = context.fills.filter(([color]) => color !== "tick");
    // 24 pitches over 48 px: 71 at the top, 48 at the bottom.
    expect(rows).toHaveLength(24);
    expect(rows[0]).toEqual(["white", 1, 0, 46, 10, 2]);
    expect(rows[1]).toEqual(["black", 1, 0, 44, 10, 2]);
    expect(rows.at(-1)).toEqual(["white", 1, 0, 0, 10, 2]);
    expect(rows.map(([color]) => (color === "black" ? "b" : "w")).join("")).toBe("wbwbwwbwbwbw".repeat(2));
    expect(context.fills.filter(([color]) => color === "tick")).toEqual([
      ["tick", 1, 0, 47, 10, 1],
      ["tick", 1, 0, 23, 10, 1],
    ]);
  });

  it.each([
    ["a fractional window", { low: 47.5, high: 72.5 }, 26],
    ["an empty window", { low: 60, high: 60 }, 0],
  ])("draws the rows of %s", (_name, shown, count) => {
    const context = recorder();
    new NoteMeterState().draw(context, shown, 10, 50, 1, colors, 0);
    expect(context.fills.filter(([color]) => color !== "tick")).toHaveLength(count);
  });

  it("draws nothing on an empty canvas", () => {
    const context = recorder();
    new NoteMeterState().draw(context, window, 0, 0, 1, colors, 0);
    expect(context.fills).toEqual([]);
  });

  it("leaves the top pixel of a lit row dark from 4 px rows on", () => {
    const state = new NoteMeterState();
    state.intake(activity([[60, 1, false]]), 0);
    expect(lit(state, 1, 48)).toEqual([[velocityColor(1, 0), 1, 0, 22, 10, 2]]);
    expect(lit(state, 1, 72)).toEqual([[velocityColor(1, 0), 1, 0, 33, 10, 3]]);
    expect(lit(state, 1, 96)).toEqual([[velocityColor(1, 0), 1, 0, 45, 10, 3]]);
  });
});

describe("NoteMeterState activity", () => {
  it("flashes a held note only on the reading where it started", () => {
    const state = new NoteMeterState();
    state.intake(activity([[60, 0.5, true]]), 0);
    expect(lit(state, 0)[0]?.[0]).toBe(velocityColor(0.5, 1));
    expect(lit(state, 0.09)[0]?.[0]).toBe(velocityColor(0.5, 0.5));
    state.intake(activity([[60, 0.5, false]]), 0.1);
    state.intake(activity([[60, 0.5, false]]), 0.2);
    expect(state.animating(0.2)).toBe(false);
    expect(lit(state, 0.2)).toEqual([[velocityColor(0.5, 0), 1, 0, 22, 10, 2]]);
    state.intake(activity([[60, 0.5, true]]), 0.3);
    expect(lit(state, 0.3)[0]?.[0]).toBe(velocityColor(0.5, 1));
  });

  it("fades a released note out over 0.18 s and then forgets it", () => {
    const state = new NoteMeterState();
    state.intake(activity([[60, 0.5, false]]), 0);
    state.intake(activity([]), 1);
    expect(state.animating(1.05)).toBe(true);
    const [fill] = lit(state, 1.09);
    expect(fill?.[0]).toBe(velocityColor(0.5, 0));
    expect(fill?.[1]).toBeCloseTo(0.5, 9);
    expect(lit(state, 1.19)).toEqual([]);
    expect(state.animating(1.2)).toBe(false);
  });

  it("stops fading a note that sounds again", () => {
    const state = new NoteMeterState();
    state.intake(activity([[60, 0.5, false]]), 0);
    state.intake(undefined, 1);
    state.intake(activity([[60, 0.7, false]]), 1.05);
    expect(lit(state, 1.1)).toEqual([[velocityColor(0.7, 0), 1, 0, 22, 10, 2]]);
    expect(state.animating(1.1)).toBe(false);
  });

  it("lights the edge strips in the colour of the loudest note beyond the window and the brightest flash", () => {
    const state = new NoteMeterState();
    state.intake(
      activity(
        [
          [30, 0.9, false],
          [60, 0.4, false],
          [80, 0.3, true],
          [90, 0.8, false],
        ],
        { below: { velocity: 0.2, onset: false } },
      ),
      0,
    );
    expect(lit(state, 0.09, 48, 2)).toEqual([
      [velocityColor(0.4, 0), 1, 0, 22, 10, 2],
      [velocityColor(0.8, 0.5), 1, 0, 0, 10, 4],
      [velocityColor(0.9, 0), 1, 0, 44, 10, 4],
    ]);
  });

  it("lights an edge from its own activity, flashing on its onset and dark once it clears", () => {
    const state = new NoteMeterState();
    state.intake(activity([], { above: { velocity: 0.6, onset: true } }), 0);
    expect(lit(state, 0)).toEqual([[velocityColor(0.6, 1), 1, 0, 0, 10, 2]]);
    state.intake(activity([], { above: { velocity: 0.6, onset: false } }), 0.1);
    expect(state.animating(0.1)).toBe(true);
    expect(state.animating(0.2)).toBe(false);
    expect(lit(state, 0.2)).toEqual([[velocityColor(0.6, 0), 1, 0, 0, 10, 2]]);
    state.intake(activity([]), 0.3);
    expect(lit(state, 0.3)).toEqual([]);
  });
});

describe("octaveLabels", () => {
  it.each([
    ["C3 and C4 over 48 to 72, 14 px an octave", window, 28, [["C3", 0.5 / 24], ["C4", 12.5 / 24]]],
    ["none under 14 px an octave", window, 27, []],
    ["the first C at or above a fractional low", { low: 49.5, high: 72 }, 100, [["C4", 11 / 22.5]]],
    ["none for an empty window", { low: 60, high: 60 }, 100, []],
  ])("%s", (_name, shown, height, expected) => {
    expect(octaveLabels(shown, height).map(({ text, bottom }) => [text, bottom])).toEqual(expected);
  });
});
