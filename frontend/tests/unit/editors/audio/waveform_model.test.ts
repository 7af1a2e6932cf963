import { describe, expect, it } from "vitest";
import {
  type ColorRegion,
  drawWaveform,
  type Peak,
  type PeaksKey,
  peaksQuery,
  regionsToDraw,
  samePeaksKey,
} from "../../../../src/editors/audio/waveform_model";
import { RecordingContext } from "../../../support/recording_canvas";

const key: PeaksKey = {
  asset: "asset-1",
  content: "ab",
  failed: false,
  channel: 1,
  range: { start: 10, duration: 4800 },
  width: 300,
  normalize: true,
};

function draw(peaks: Peak[] | undefined, regions: ColorRegion[], duration: number, width = 4, height = 20) {
  const context = new RecordingContext();
  drawWaveform(context, peaks, regions, duration, width, height);
  return context.ops;
}

const flat = (count: number, min = -0.5, max = 0.5): Peak[] => Array.from({ length: count }, () => ({ min, max }));

describe("peaksQuery", () => {
  it("asks for the range's frames at the width rounded up, without the hash or the scan flag", () => {
    expect(peaksQuery({ ...key, width: 299.2 })).toEqual({
      action: "audio_peaks",
      asset: "asset-1",
      channel: 1,
      start: 10,
      duration: 4800,
      pixels: 300,
      normalize: true,
    });
  });

  it("asks nothing at width 0", () => {
    expect(peaksQuery({ ...key, width: 0 })).toBeUndefined();
  });

  it.each<[string, Partial<PeaksKey>]>([
    ["asset", { asset: "asset-2" }],
    ["content hash", { content: "cd" }],
    ["failed scan", { failed: true }],
    ["channel", { channel: 0 }],
    ["range start", { range: { start: 11, duration: 4800 } }],
    ["range duration", { range: { start: 10, duration: 4801 } }],
    ["width", { width: 301 }],
    ["normalize", { normalize: false }],
  ])("tells keys apart by the %s", (_part, change) => {
    expect(samePeaksKey(key, { ...key, range: { ...key.range } })).toBe(true);
    expect(samePeaksKey(key, { ...key, ...change })).toBe(false);
  });
});

describe("regionsToDraw", () => {
  const given: ColorRegion[] = [{ start: 0, end: 5, waveformColor: "red" }];
  it.each<[string, ColorRegion[] | undefined, string | undefined, string | undefined, readonly ColorRegion[]]>([
    ["the given regions", given, "black", "white", given],
    ["one region of the two colours", [], "black", "white", [{ start: 0, end: 9, backgroundColor: "black", waveformColor: "white" }]],
    ["one region without a background", undefined, undefined, "white", [{ start: 0, end: 9, backgroundColor: undefined, waveformColor: "white" }]],
    ["none without a waveform colour", undefined, "black", undefined, []],
  ])("draws %s", (_case, regions, background, waveform, expected) => {
    expect(regionsToDraw(regions, 9, background, waveform)).toEqual(expected);
  });
});

describe("drawWaveform", () => {
  it("draws background, centre line and one segment per column, magnitudes above and below the line", () => {
    const peaks: Peak[] = [
      { min: -1, max: 1 },
      { min: -0.5, max: 0.25 },
      // Both positive: the minimum's magnitude still reaches below the line.
      { min: 0.2, max: 0.6 },
      { min: 0, max: 0 },
    ];
    expect(draw(peaks, [{ start: 0, end: 100, backgroundColor: "bg", waveformColor: "wf" }], 100)).toEqual([
      { op: "clear", rect: [0, 0, 4, 20] },
      { op: "fill", color: "bg", rect: [0, 0, 4, 20] },
      { op: "stroke", color: "wf", lineWidth: 1, segments: [[0, 10, 4, 10]] },
      {
        op: "stroke",
        color: "wf",
        lineWidth: 1,
        segments: [
          [0.5, 0, 0.5, 20],
          [1.5, 8, 1.5, 15],
          [2.5, 4, 2.5, 12],
          [3.5, 10, 3.5, 10],
        ],
      },
    ]);
  });

  it("draws the shared column of two adjacent regions in both, the later one on top", () => {
    // 4 columns over 90 frames: the boundary at frame 30 falls inside column 1.
    const ops = draw(
      flat(4),
      [
        { start: 0, end: 30, backgroundColor: "a-bg", waveformColor: "a" },
        { start: 30, end: 90, backgroundColor: "b-bg", waveformColor: "b" },
      ],
      90,
    );
    const strokes = ops.filter((op) => op.op === "stroke");
    const columns = (index: number) => {
      const stroke = strokes[index];
      return stroke?.op === "stroke" ? stroke.segments.map((segment) => segment[0]) : undefined;
    };
    // Each region strokes its centre line, then its columns.
    expect(strokes.map((op) => op.op === "stroke" && op.color)).toEqual(["a", "a", "b", "b"]);
    expect(columns(1)).toEqual([0.5, 1.5]);
    expect(columns(3)).toEqual([1.5, 2.5, 3.5]);
    expect(ops.filter((op) => op.op === "fill")).toEqual([
      { op: "fill", color: "a-bg", rect: [0, 0, 2, 20] },
      { op: "fill", color: "b-bg", rect: [1, 0, 3, 20] },
    ]);
    // The later region is drawn after, so over, the earlier one.
    expect(ops.map((op) => (op.op === "clear" ? "clear" : `${op.op} ${String(op.color)}`))).toEqual([
      "clear",
      "fill a-bg",
      "stroke a",
      "stroke a",
      "fill b-bg",
      "stroke b",
      "stroke b",
    ]);
  });

  it("draws background and centre line past the last peak but columns only up to it", () => {
    // The region reaches to twice the range: c1 is 8 while there are 4 peaks.
    const ops = draw(flat(4), [{ start: 0, end: 200, backgroundColor: "bg", waveformColor: "wf" }], 100);
    expect(ops[1]).toEqual({ op: "fill", color: "bg", rect: [0, 0, 8, 20] });
    expect(ops[2]).toEqual({ op: "stroke", color: "wf", lineWidth: 1, segments: [[0, 10, 8, 10]] });
    const last = ops[3];
    expect(last?.op === "stroke" && last.segments.map((segment) => segment[0])).toEqual([0.5, 1.5, 2.5, 3.5]);
  });

  it.each<[string, Peak[] | undefined, ColorRegion[], number]>([
    ["no peaks", undefined, [{ start: 0, end: 10, backgroundColor: "bg", waveformColor: "wf" }], 10],
    ["an empty list of peaks", [], [{ start: 0, end: 10, backgroundColor: "bg", waveformColor: "wf" }], 10],
    ["no regions", flat(4), [], 10],
    ["a range of no frames", flat(4), [{ start: 0, end: 10, waveformColor: "wf" }], 0],
  ])("leaves a cleared canvas with %s", (_case, peaks, regions, duration) => {
    expect(draw(peaks, regions, duration)).toEqual([{ op: "clear", rect: [0, 0, 4, 20] }]);
  });
});
