// What a note meter shows: held notes with their onset flashes, released notes fading out, the edges' flash
// times, and the drawing of rows, lit notes and edge strips into a 2-D context. Plain state and arithmetic;
// the caller supplies the time and the context.
import type { NoteActivity, NoteActivityEdge } from "../../backend/protocol/process";
import { rampHighlightColor } from "../../vocabulary/colors";
import { octave, type PitchWindow } from "./pitch_zoom_model";

export const flashSeconds = 0.18;
// From this row height (device pixels) a lit row leaves its top pixel dark, so neighbours stay apart.
export const rowGapFrom = 4;
// From this octave height (CSS pixels) the octave labels show.
export const labelOctaveHeight = 14;
export const defaultEdgeHeight = 2;
const blackKeys = new Set([1, 3, 6, 8, 10]);

export interface NoteMeterColors {
  whiteRow: string;
  blackRow: string;
  octaveTick: string;
  // CSS pixels.
  edgeHeight: number;
}

// The part of a 2-D canvas context the meter draws with.
export interface MeterContext {
  fillStyle: string | CanvasGradient | CanvasPattern;
  globalAlpha: number;
  fillRect(x: number, y: number, width: number, height: number): void;
}

interface HeldNote {
  velocity: number;
  flashAt: number | undefined;
}

interface FadingNote {
  velocity: number;
  since: number;
}

interface EdgeState {
  velocity: number;
  flashAt: number | undefined;
}

export function flashAt(time: number | undefined, now: number): number {
  return time === undefined ? 0 : Math.max(0, 1 - (now - time) / flashSeconds);
}

// 128 velocities × 13 flash steps, shared by every meter: a frame computes no colour twice.
const velocitySteps = 127;
const flashSteps = 12;
const colorCache: (string | undefined)[] = [];

export function velocityColor(velocity: number, flash: number): string {
  const v = Math.min(velocitySteps, Math.max(0, Math.round(velocity * velocitySteps)));
  const f = Math.min(flashSteps, Math.max(0, Math.round(flash * flashSteps)));
  const key = v * (flashSteps + 1) + f;
  return (colorCache[key] ??= rampHighlightColor(v / velocitySteps, f / flashSteps));
}

export function rowTop(pitch: number, window: PitchWindow, height: number): number {
  return Math.round(height - ((pitch + 1 - window.low) * height) / (window.high - window.low));
}

export function rowBottom(pitch: number, window: PitchWindow, height: number): number {
  return Math.round(height - ((pitch - window.low) * height) / (window.high - window.low));
}

export interface OctaveLabel {
  text: string;
  // Of the meter's height, from its bottom.
  bottom: number;
}

export function octaveLabels(window: PitchWindow, cssHeight: number): OctaveLabel[] {
  const span = window.high - window.low;
  if (span <= 0 || (cssHeight * octave) / span < labelOctaveHeight) return [];
  const labels: OctaveLabel[] = [];
  for (let pitch = Math.ceil(window.low / octave) * octave; pitch < window.high; pitch += octave) {
    labels.push({ text: `C${pitch / octave - 1}`, bottom: (pitch + 0.5 - window.low) / span });
  }
  return labels;
}

export class NoteMeterState {
  private readonly held = new Map<number, HeldNote>();
  private readonly fading = new Map<number, FadingNote>();
  private above: EdgeState | undefined;
  private below: EdgeState | undefined;
  // Scratch for a draw's row edges, kept between draws.
  private readonly edges: number[] = [];

  intake(activity: NoteActivity | undefined, now: number): void {
    const pitches = activity?.pitches ?? [];
    const sounding = new Set<number>();
    for (const note of pitches) {
      sounding.add(note.pitch);
      const before = this.held.get(note.pitch);
      this.held.set(note.pitch, { velocity: note.velocity, flashAt: note.onset ? now : before?.flashAt });
      this.fading.delete(note.pitch);
    }
    for (const [pitch, note] of this.held) {
      if (sounding.has(pitch)) continue;
      this.held.delete(pitch);
      this.fading.set(pitch, { velocity: note.velocity, since: now });
    }
    this.above = nextEdge(this.above, activity?.above ?? null, now);
    this.below = nextEdge(this.below, activity?.below ?? null, now);
  }

  // Whether a frame at `now` would look different from the last: a fade or a flash still running.
  animating(now: number): boolean {
    if (this.fading.size > 0) return true;
    for (const note of this.held.values()) if (flashAt(note.flashAt, now) > 0) return true;
    return flashAt(this.above?.flashAt, now) > 0 || flashAt(this.below?.flashAt, now) > 0;
  }

  // Draws on a canvas of `width` × `height` device pixels; faded notes are dropped as they finish.
  draw(
    context: MeterContext,
    window: PitchWindow,
    width: number,
    height: number,
    pixelRatio: number,
    colors: NoteMeterColors,
    now: number,
  ): void {
    const span = window.high - window.low;
    if (span <= 0 || width <= 0 || height <= 0) return;
    const first = Math.floor(window.low);
    const last = Math.ceil(window.high) - 1;
    // Row edges from the bottom: a row's top is the next row's bottom, so each is computed once.
    const edges = this.edges;
    edges.length = last - first + 2;
    for (let pitch = first; pitch <= last + 1; pitch += 1) edges[pitch - first] = rowBottom(pitch, window, height);
    context.globalAlpha = 1;
    // The row's key within its octave, stepped along the rows rather than divided out for each.
    const keys = octave;
    let key = ((first % keys) + keys) % keys;
    for (let pitch = first; pitch <= last; pitch += 1) {
      const top = edges[pitch - first + 1] as number;
      const bottom = edges[pitch - first] as number;
      context.fillStyle = blackKeys.has(key) ? colors.blackRow : colors.whiteRow;
      context.fillRect(0, top, width, bottom - top);
      if (key === 0) {
        context.fillStyle = colors.octaveTick;
        context.fillRect(0, bottom - 1, width, 1);
      }
      key = key + 1 === keys ? 0 : key + 1;
    }
    const light = (pitch: number, color: string, alpha: number) => {
      let top = edges[pitch - first + 1] as number;
      const bottom = edges[pitch - first] as number;
      if (bottom - top >= rowGapFrom) top += 1;
      context.globalAlpha = alpha;
      context.fillStyle = color;
      context.fillRect(0, top, width, bottom - top);
    };
    for (const [pitch, note] of this.fading) {
      const alpha = 1 - (now - note.since) / flashSeconds;
      if (alpha <= 0) this.fading.delete(pitch);
      else if (pitch >= first && pitch <= last) light(pitch, velocityColor(note.velocity, 0), alpha);
    }
    const above = edgeLight(this.above, now);
    const below = edgeLight(this.below, now);
    for (const [pitch, note] of this.held) {
      const flash = flashAt(note.flashAt, now);
      const edge = pitch > last ? above : pitch < first ? below : undefined;
      if (edge === undefined) {
        light(pitch, velocityColor(note.velocity, flash), 1);
        continue;
      }
      edge.lit = true;
      edge.velocity = Math.max(edge.velocity, note.velocity);
      edge.flash = Math.max(edge.flash, flash);
    }
    context.globalAlpha = 1;
    const strip = Math.max(1, Math.round(colors.edgeHeight * pixelRatio));
    if (above.lit) {
      context.fillStyle = velocityColor(above.velocity, above.flash);
      context.fillRect(0, 0, width, strip);
    }
    if (below.lit) {
      context.fillStyle = velocityColor(below.velocity, below.flash);
      context.fillRect(0, height - strip, width, strip);
    }
  }
}

function nextEdge(before: EdgeState | undefined, edge: NoteActivityEdge | null, now: number): EdgeState | undefined {
  if (edge === null) return undefined;
  return { velocity: edge.velocity, flashAt: edge.onset ? now : before?.flashAt };
}

function edgeLight(edge: EdgeState | undefined, now: number): { lit: boolean; velocity: number; flash: number } {
  return edge === undefined
    ? { lit: false, velocity: 0, flash: 0 }
    : { lit: true, velocity: edge.velocity, flash: flashAt(edge.flashAt, now) };
}
