import chroma from "chroma-js";
import { describe, expect, it } from "vitest";
import {
  audioColorRegions,
  type AudioPoints,
  audioTints,
  type AudioTints,
  boundaryFlags,
  draggedFrame,
  frameToX,
  xToFrame,
} from "../../../../src/editors/audio/audio_model";
import { hueAndChroma, paletteColor } from "../../../../src/vocabulary/colors";

const tints: AudioTints = {
  body: { background: "body-bg", waveform: "body-wf" },
  edge: { background: "edge-bg", waveform: "edge-wf" },
};

const points: AudioPoints = { headStart: 1000, bodyStart: 2000, tailStart: 8000, tailEnd: 9000 };
const frames = 10_000;
const flag = (boundary: keyof AudioPoints) => boundaryFlags.find((found) => found.boundary === boundary)!;

describe("frame geometry", () => {
  it("maps frames across the area between the 16 px insets and back", () => {
    expect([frameToX(0, frames, 532), frameToX(5000, frames, 532), frameToX(frames, frames, 532)]).toEqual([16, 266, 516]);
    expect([xToFrame(16, frames, 532), xToFrame(266, frames, 532), xToFrame(516, frames, 532)]).toEqual([0, 5000, frames]);
  });

  it.each([
    ["a 32 px container", 32, frames],
    ["a 20 px container", 20, frames],
    ["a file of no frames", 532, 0],
  ])("maps no pixel to a frame in %s", (_case, width, fileFrames) => {
    expect(xToFrame(100, fileFrames, width)).toBeUndefined();
    expect(Number.isFinite(frameToX(500, fileFrames, width))).toBe(true);
  });
});

describe("audioColorRegions", () => {
  const grey = (start: number, end: number) => ({ start, end, waveformColor: "#444" });
  const tinted = (start: number, end: number, tint: "body" | "edge") => ({
    start,
    end,
    backgroundColor: `${tint}-bg`,
    waveformColor: `${tint}-wf`,
  });

  it.each<[string, AudioPoints, object[]]>([
    [
      "all five regions in order",
      points,
      [grey(0, 1000), tinted(1000, 2000, "edge"), tinted(2000, 8000, "body"), tinted(8000, 9000, "edge"), grey(9000, frames)],
    ],
    [
      "no grey regions for a range over the whole file",
      { headStart: 0, bodyStart: 2000, tailStart: 8000, tailEnd: frames },
      [tinted(0, 2000, "edge"), tinted(2000, 8000, "body"), tinted(8000, frames, "edge")],
    ],
    [
      "no head tint when the head start is the body start",
      { ...points, headStart: 2000 },
      [grey(0, 2000), tinted(2000, 8000, "body"), tinted(8000, 9000, "edge"), grey(9000, frames)],
    ],
    ["only grey for an empty range", { headStart: 0, bodyStart: 0, tailStart: 0, tailEnd: 0 }, [grey(0, frames)]],
  ])("gives %s", (_case, at, expected) => {
    expect(audioColorRegions(at, frames, tints)).toEqual(expected);
  });
});

describe("audioTints", () => {
  it("shades the palette colour's chroma and hue", () => {
    const { hue, chroma: c } = hueAndChroma(paletteColor({ palette_index: 5 }));
    const made = audioTints({ palette_index: 5 });
    expect(made.body.background).toBe(chroma.oklch(0.33, c * 0.25, hue).css());
    expect(made.body.waveform).toBe(chroma.oklch(0.54, c * 0.75, hue).css());
    expect(made.edge.background).toBe(chroma.oklch(0.29, c * 0.18, hue).css());
    expect(made.edge.waveform).toBe(chroma.oklch(0.45, c * 0.6, hue).css());
  });

  it("takes the first swatch for a clip without a colour", () => {
    expect(audioTints(undefined)).toEqual(audioTints({ palette_index: 0 }));
  });
});

describe("draggedFrame", () => {
  // 532 px: 500 px of area for 10,000 frames, 20 frames a pixel.
  it.each<[keyof AudioPoints, number, number]>([
    ["headStart", 10, 1200],
    ["headStart", 400, 2000],
    ["headStart", -400, 0],
    ["bodyStart", -400, 1000],
    ["bodyStart", 400, 8000],
    ["tailStart", -400, 2000],
    ["tailStart", 400, 9000],
    ["tailEnd", -400, 8000],
    ["tailEnd", 400, frames],
    ["tailEnd", 0, 9000],
  ])("moves the %s flag %i px to frame %i", (boundary, deltaX, expected) => {
    expect(draggedFrame(flag(boundary), points[boundary], deltaX, points, frames, 532)).toBe(expected);
  });

  it.each([
    ["a 20 px container", 20, frames],
    ["a file of no frames", 532, 0],
  ])("keeps the start frame in %s", (_case, width, fileFrames) => {
    expect(draggedFrame(flag("bodyStart"), 2000, 50, points, fileFrames, width)).toBe(2000);
  });
});
