import chroma from "chroma-js";
import { describe, expect, it } from "vitest";
import {
  audioThumbRegions,
  barLabel,
  beatSpan,
  edgeShown,
  iconFits,
  laneSpacing,
  slotsPlayingPass,
  nestedStep,
  noteBox,
  pitchWindow,
  shownCursors,
} from "../../../../src/editors/thumbs/thumb_model";
import { hueAndChroma, thumbColors } from "../../../../src/vocabulary/colors";

describe("nestedStep", () => {
  it.each([
    ["no clip, tall", false, 100, true, "missing"],
    ["no clip, tiny", false, 4, false, "missing"],
    ["content from 42 px", true, 42, true, "content"],
    ["41 px with data: wash", true, 41, true, "wash"],
    ["tall without data: header only", true, 100, false, "header"],
    ["16 px: still a frame", true, 16, true, "wash"],
    ["15 px: a bar", true, 15, true, "bar"],
    ["15 px without data: a bar", true, 15, false, "bar"],
  ] as const)("%s", (_name, hasClip, height, hasData, expected) => {
    expect(nestedStep(hasClip, height, hasData)).toBe(expected);
  });
});

describe("barLabel", () => {
  it.each([
    ["10 px wide: none", 10, 8, "none"],
    ["11 px wide: shown", 11, 8, "full"],
    ["3 px high: a hairline", 100, 3, "thin"],
    ["4 px high: full", 100, 4, "full"],
  ] as const)("%s", (_name, width, height, expected) => {
    expect(barLabel(width, height)).toBe(expected);
  });
});

describe("iconFits", () => {
  const measure = { paddingLeft: 4, paddingRight: 4, iconWidth: 14, gap: 4, nameWidth: 50, clientWidth: 76 };
  it.each([
    ["exactly enough", measure, true],
    ["one pixel short", { ...measure, clientWidth: 75 }, false],
    ["padding counts (a body start moves the name right)", { ...measure, paddingLeft: 30 }, false],
  ])("%s", (_name, given, expected) => {
    expect(iconFits(given)).toBe(expected);
  });
});

describe("overlay fractions", () => {
  it("draws cursors from 0 to 1 inclusive only", () => {
    expect(shownCursors([-0.1, 0, 0.5, 1, 1.2, Number.NaN])).toEqual([0, 0.5, 1]);
  });

  it.each([
    [undefined, false],
    [0, false],
    [0.0000005, false],
    [0.5, true],
    [0.9999995, false],
    [1, false],
  ])("body edge at %s shown: %s", (fraction, expected) => {
    expect(edgeShown(fraction)).toBe(expected);
  });
});

describe("audioThumbRegions", () => {
  const colors = thumbColors("#3366cc");
  it("clips head, body and tail to the shown frames and drops the empty ones", () => {
    const regions = audioThumbRegions(
      { headStart: 100, bodyStart: 100, tailStart: 800, tailEnd: 1000 },
      { start: 100, end: 900 },
      colors,
    );
    expect(regions).toEqual([
      { start: 0, end: 700, backgroundColor: colors.bodyBackground, waveformColor: colors.bodyWaveform },
      { start: 700, end: 800, backgroundColor: colors.edgeBackground, waveformColor: colors.edgeWaveform },
    ]);
  });
});

describe("notes geometry", () => {
  it.each([
    ["no notes: around middle C", [], { low: 57, high: 63 }],
    ["one pitch: six semitones around it", [64], { low: 61, high: 67 }],
    ["two apart: widened to six", [60, 62], { low: 58, high: 64 }],
    ["wide range: two on each side", [40, 80], { low: 38, high: 82 }],
  ])("%s", (_name, pitches, expected) => {
    expect(pitchWindow(pitches)).toEqual(expected);
  });

  it("keeps a span of at least 0.0001 beat", () => {
    expect(beatSpan(2, 2)).toBe(0.0001);
    expect(beatSpan(1, 5)).toBe(4);
  });

  it("places a note by beat and pitch, at least 1 % wide", () => {
    const window = pitchWindow([64]);
    expect(noteBox({ start: 2, length: 1, pitch: 64 }, 0, 8, window)).toEqual({
      left: 25,
      width: 12.5,
      top: 50,
      height: 100 / 6,
    });
    expect(noteBox({ start: 0, length: 0.001, pitch: 64 }, 0, 8, window).width).toBe(1);
  });
});

describe("thumbColors", () => {
  it("keeps the clip colour's hue at the table's lightness", () => {
    const colors = thumbColors(chroma.oklch(0.55, 0.12, 200).hex());
    for (const [shade, lightness] of [
      [colors.bodyBackground, 0.27],
      [colors.edgeBackground, 0.24],
      [colors.bodyWaveform, 0.398],
      [colors.edgeWaveform, 0.335],
      [colors.boundary, 0.45],
    ] as const) {
      const [l] = chroma(shade).oklch();
      expect(l).toBeCloseTo(lightness, 2);
      expect(hueAndChroma(shade).hue).toBeCloseTo(200, -1);
    }
  });
});

describe("laneSpacing", () => {
  it.each([
    ["ten layers in 40 px", 40, Array(10).fill(1), 1],
    ["ten layers in 20 px: only a tint", 20, Array(10).fill(1), undefined],
    ["two layers in 40 px", 40, [1, 1], 3],
    // three lanes at 3 px: (H - 12) / 3 rows
    ["three lanes, 6 px rows exactly at 3 px", 30, [1, 1, 1], 3],
    ["three lanes, just under 6 px at 3 px", 29, [1, 1, 1], 1],
    // a lane of 4 rows in 30 px at 3 px: (4/5 × 21 − 3) / 4 = 3.45, too small; at 1 px: (4/5 × 27 − 3) / 4 = 4.65
    ["rows weighted by count", 30, [4, 1], 1],
    ["one lane of one row, 7 px", 7, [1], 1],
    ["nothing to weigh", 0, [], 3],
    ["lanes all weighing 0", 10, [0, 0], 3],
  ] as const)("%s", (_name, height, weights, expected) => {
    expect(laneSpacing(height, weights)).toBe(expected);
  });
});

describe("slotsPlayingPass", () => {
  const runs = [
    { slots: [2, 1, null] },
    { slots: [0, 2] },
  ];
  it.each([
    [2, [0, 1]],
    [1, [1]],
    [0, [0]],
    [3, []],
  ] as const)("pass %i is played by slots %j", (pass, slots) => {
    expect(slotsPlayingPass(runs, pass)).toEqual(slots);
  });
});
