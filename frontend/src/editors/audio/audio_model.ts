// What the audio core editor draws and how its flags move: where frames of the file lie across the
// container, the clip's tints and colour regions, and the four boundary flags with their clamps. Pure.
import chroma from "chroma-js";
import type { ClipColor } from "../../backend/protocol/values";
import type { FlagSide } from "../common/range_model";
import { hueAndChroma, paletteColor } from "../../vocabulary/colors";
import type { ColorRegion } from "./waveform_model";

// The waveform area's inset on either side, the lanes' and tabs' height, and the ruler's height (pixels).
export const sideInset = 16;
export const laneHeight = 16;
export const timeGridHeight = 24;
export const bottomFlagsHeight = 48;

export const outsideWaveformColor = "#444";

// The four boundaries in frames of the file, each 0 when unknown.
export interface AudioPoints {
  headStart: number;
  bodyStart: number;
  tailStart: number;
  tailEnd: number;
}

// A file of no frames maps every frame to the area's left edge.
export function frameToX(frame: number, frames: number, width: number): number {
  return frames > 0 ? sideInset + (frame / frames) * (width - 2 * sideInset) : sideInset;
}

// Nothing when the area has no width or the file no frames to map onto.
export function xToFrame(x: number, frames: number, width: number): number | undefined {
  const span = width - 2 * sideInset;
  if (!(span > 0) || !(frames > 0)) return undefined;
  return Math.round(((x - sideInset) / span) * frames);
}

export interface Tint {
  background: string;
  waveform: string;
}

export interface AudioTints {
  body: Tint;
  edge: Tint;
}

// Darker and greyer shades of the clip's palette colour: the body stronger, head and tail fainter.
export function audioTints(color: Partial<ClipColor> | null | undefined): AudioTints {
  const { chroma: c, hue: h } = hueAndChroma(paletteColor(color));
  return {
    body: { background: chroma.oklch(0.33, c * 0.25, h).css(), waveform: chroma.oklch(0.54, c * 0.75, h).css() },
    edge: { background: chroma.oklch(0.29, c * 0.18, h).css(), waveform: chroma.oklch(0.45, c * 0.6, h).css() },
  };
}

// Before the clip, head, body, tail and after the clip, in that order, leaving out the empty ones.
export function audioColorRegions(points: AudioPoints, frames: number, tints: AudioTints): ColorRegion[] {
  const regions: ColorRegion[] = [
    { start: 0, end: points.headStart, waveformColor: outsideWaveformColor },
    { start: points.headStart, end: points.bodyStart, ...tintColors(tints.edge) },
    { start: points.bodyStart, end: points.tailStart, ...tintColors(tints.body) },
    { start: points.tailStart, end: points.tailEnd, ...tintColors(tints.edge) },
    { start: points.tailEnd, end: frames, waveformColor: outsideWaveformColor },
  ];
  return regions.filter((region) => region.end > region.start);
}

function tintColors(tint: Tint): Pick<ColorRegion, "backgroundColor" | "waveformColor"> {
  return { backgroundColor: tint.background, waveformColor: tint.waveform };
}

export type AudioBoundary = keyof AudioPoints;

export interface BoundaryFlag {
  boundary: AudioBoundary;
  side: FlagSide;
  glyph: string;
  // Pixels above the container's bottom edge.
  raise: number;
  // The frames the boundary may take, as the other boundaries stand.
  lower(points: AudioPoints, frames: number): number;
  upper(points: AudioPoints, frames: number): number;
}

export const boundaryFlags: readonly BoundaryFlag[] = [
  {
    boundary: "headStart",
    side: "left",
    glyph: ">",
    raise: 2 * laneHeight,
    lower: () => 0,
    upper: (points) => points.bodyStart,
  },
  {
    boundary: "tailEnd",
    side: "right",
    glyph: "<",
    raise: 2 * laneHeight,
    lower: (points) => points.tailStart,
    upper: (_, frames) => frames,
  },
  {
    boundary: "bodyStart",
    side: "left",
    glyph: "/",
    raise: 3 * laneHeight,
    lower: (points) => points.headStart,
    upper: (points) => points.tailStart,
  },
  {
    boundary: "tailStart",
    side: "right",
    glyph: "\\",
    raise: 3 * laneHeight,
    lower: (points) => points.bodyStart,
    upper: (points) => points.tailEnd,
  },
];

// The frame a flag dragged `deltaX` pixels from `startFrame` stands at, clamped to its neighbours; the start
// frame itself where there is nothing to map pixels onto.
export function draggedFrame(
  flag: BoundaryFlag,
  startFrame: number,
  deltaX: number,
  points: AudioPoints,
  frames: number,
  width: number,
): number {
  const frame = xToFrame(frameToX(startFrame, frames, width) + deltaX, frames, width) ?? startFrame;
  return Math.min(Math.max(frame, flag.lower(points, frames)), flag.upper(points, frames));
}
