// What the thumbnails draw, as plain arithmetic: which picture a nested thumbnail shows at its size, whether
// the frame's icon fits, which cursors and body edges stand, and where frames, beats and pitches fall inside
// an audio or notes thumbnail. Pure.
import type { ColorRegion } from "../audio/waveform_model";
import type { ThumbColors } from "../../vocabulary/colors";

// Heights in pixels from which a nested thumbnail shows its content, or at least its frame.
export const contentMinHeight = 42;
export const frameMinHeight = 16;

export type NestedStep = "missing" | "content" | "wash" | "header" | "bar";

export function nestedStep(hasClip: boolean, height: number, hasData: boolean): NestedStep {
  if (!hasClip) return "missing";
  if (height >= contentMinHeight && hasData) return "content";
  if (height >= frameMinHeight) return hasData ? "wash" : "header";
  return "bar";
}

// A bar's playing label: none on a bar of at most 10 px, a hairline on one of at most 3 px high.
export function barLabel(width: number, height: number): "none" | "thin" | "full" {
  if (width <= 10) return "none";
  return height <= 3 ? "thin" : "full";
}

export interface HeaderMeasure {
  paddingLeft: number;
  paddingRight: number;
  // The icon's width and the gap after it, as last seen while the icon was shown.
  iconWidth: number;
  gap: number;
  nameWidth: number;
  clientWidth: number;
}

export function iconFits(measure: HeaderMeasure): boolean {
  const needed = measure.paddingLeft + measure.paddingRight + measure.iconWidth + measure.gap + measure.nameWidth;
  return needed <= measure.clientWidth;
}

// A cursor exactly at either end is still on the thumbnail.
export function shownCursors(cursors: readonly number[]): number[] {
  return cursors.filter((x) => x >= 0 && x <= 1);
}

// An edge at (or within rounding of) either end would only double the frame's own border.
export function edgeShown(fraction: number | undefined): fraction is number {
  return fraction !== undefined && fraction > 0.000001 && fraction < 0.999999;
}

// Where `value` falls on a stretch from `start`, `length` long, as a fraction; nothing on an empty stretch.
export function placeOn(value: number, start: number, length: number): number | undefined {
  return length > 0 ? (value - start) / length : undefined;
}

export interface AudioThumbPoints {
  headStart: number;
  bodyStart: number;
  tailStart: number;
  tailEnd: number;
}

// Head, body and tail, each clipped to the shown frames and counted from their start; empty ones left out.
export function audioThumbRegions(
  points: AudioThumbPoints,
  shown: { start: number; end: number },
  colors: ThumbColors,
): ColorRegion[] {
  const edge = { backgroundColor: colors.edgeBackground, waveformColor: colors.edgeWaveform };
  const body = { backgroundColor: colors.bodyBackground, waveformColor: colors.bodyWaveform };
  const regions = [
    { start: points.headStart, end: points.bodyStart, ...edge },
    { start: points.bodyStart, end: points.tailStart, ...body },
    { start: points.tailStart, end: points.tailEnd, ...edge },
  ];
  return regions
    .map((region) => ({
      ...region,
      start: Math.max(region.start, shown.start) - shown.start,
      end: Math.min(region.end, shown.end) - shown.start,
    }))
    .filter((region) => region.end > region.start);
}

// The smallest beat span a notes thumbnail divides by, so an empty clip still has a width.
export const minBeatSpan = 0.0001;

export function beatSpan(headStart: number, tailEnd: number): number {
  return Math.max(tailEnd - headStart, minBeatSpan);
}

export interface PitchWindow {
  low: number;
  high: number;
}

// The notes' pitches with two semitones of room on each side, at least six semitones tall; middle C alone
// for a clip without notes.
export function pitchWindow(pitches: readonly number[]): PitchWindow {
  let low = pitches.length === 0 ? 60 : Math.min(...pitches);
  let high = pitches.length === 0 ? 60 : Math.max(...pitches);
  low -= 2;
  high += 2;
  if (high - low < 6) {
    const middle = (low + high) / 2;
    low = middle - 3;
    high = middle + 3;
  }
  return { low, high };
}

export interface NoteBox {
  left: number;
  width: number;
  top: number;
  height: number;
}

// Percentages of the thumbnail; a note is never narrower than 1 % so that short notes stay visible.
export function noteBox(
  note: { start: number; length: number; pitch: number },
  headStart: number,
  span: number,
  window: PitchWindow,
): NoteBox {
  const range = window.high - window.low;
  return {
    left: ((note.start - headStart) / span) * 100,
    width: Math.max((Math.max(note.length, 0) / span) * 100, 1),
    top: ((window.high - note.pitch) / range) * 100,
    height: 100 / range,
  };
}

// The gap in pixels between a container thumbnail's lanes, given its height and one weight per lane (the rows
// a lane holds, 1 px apart): 3 px while every row stays at least 6 px high, else 1 px while every row stays at
// least 2 px high, else undefined when there is no room for lanes at all.
export function laneSpacing(height: number, weights: readonly number[]): 3 | 1 | undefined {
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  if (total === 0) return 3;
  const smallestRow = (spacing: number) => {
    const shared = height - (weights.length + 1) * spacing;
    return Math.min(...weights.map((weight) => ((weight / total) * shared - (weight - 1)) / weight));
  };
  if (smallestRow(3) >= 6) return 3;
  if (smallestRow(1) >= 2) return 1;
  return undefined;
}

// The loop slots whose current iteration is `pass`, over every playing voice's runs.
export function slotsPlayingPass(runs: readonly { slots: readonly (number | null)[] }[], pass: number): number[] {
  const found = new Set<number>();
  for (const run of runs) run.slots.forEach((iteration, slot) => iteration === pass && found.add(slot));
  return [...found].sort((a, b) => a - b);
}
