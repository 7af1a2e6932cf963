// The arithmetic of the 4/4 beat axis shared by the notes roll and the timeline: ruler ticks and their
// labels, grid lines, and snapping to the window's snap setting.

// Beats within this of a grid point count as on it; positions are sums of fractions and drift.
const beatTolerance = 0.001;
const beatsPerBar = 4;
const tickSteps = [1, 2, 4, 8, 16, 32, 64, 128, 256];
const minimumTickSpacing = 32;
// A magnetic snap reaches this far on screen.
const magnetPixels = 8;

export type SnapBase = 1 | 0.5 | 0.25 | 0.125;

export interface SnapSetting {
  base: SnapBase;
  triplet: boolean;
  off: boolean;
}

export const initialSnapSetting: SnapSetting = { base: 1, triplet: false, off: false };

export const snapBases: readonly { base: SnapBase; label: string }[] = [
  { base: 1, label: "1/4" },
  { base: 0.5, label: "1/8" },
  { base: 0.25, label: "1/16" },
  { base: 0.125, label: "1/32" },
];

export function beatTickStep(pixelsPerBeat: number): number {
  for (const step of tickSteps) if (step * pixelsPerBeat >= minimumTickSpacing) return step;
  return tickSteps[tickSteps.length - 1] as number;
}

export function beatTicks(start: number, end: number, step: number, keep: (beat: number) => boolean): number[] {
  const ticks: number[] = [];
  const last = Math.ceil(end / step) * step + beatTolerance;
  for (let beat = Math.floor(start / step) * step; beat <= last; beat += step) if (keep(beat)) ticks.push(beat);
  return ticks;
}

function isMultiple(beat: number, of: number): boolean {
  const rest = Math.abs(beat - Math.round(beat / of) * of);
  return rest <= beatTolerance;
}

export interface BeatLabel {
  text: string;
  bar: boolean;
}

// Bars count from 1 at beat 0 and from -1 backwards before it; there is no bar 0.
export function beatLabel(beat: number): BeatLabel {
  const bar = isMultiple(beat, beatsPerBar);
  // A bar a hair early is still that bar, not the end of the one before.
  const barIndex = bar ? Math.round(beat / beatsPerBar) : Math.floor(beat / beatsPerBar);
  const barNumber = barIndex >= 0 ? barIndex + 1 : barIndex;
  if (bar) return { text: `${barNumber}`, bar: true };
  const inBar = Math.round(((beat % beatsPerBar) + beatsPerBar) % beatsPerBar) + 1;
  return { text: `${barNumber}.${inBar}`, bar: false };
}

export function gridLines(start: number, end: number, step: number): number[] {
  const lines: number[] = [];
  const last = end + beatTolerance;
  for (let beat = Math.floor(start / step) * step; beat <= last; beat += step) lines.push(beat);
  return lines;
}

export type GridLineKind = "bar" | "beat" | "sub";

export function gridLineKind(beat: number): GridLineKind {
  if (isMultiple(beat, beatsPerBar)) return "bar";
  if (isMultiple(beat, 1)) return "beat";
  return "sub";
}

export function effectiveSnapStep(setting: SnapSetting): number {
  return setting.triplet ? (setting.base * 2) / 3 : setting.base;
}

// Holding Shift inverts the setting: it snaps exactly when `off` matches the Shift state.
export function snapStepOf(setting: SnapSetting, shift: boolean): number {
  return setting.off === shift ? effectiveSnapStep(setting) : 0;
}

export function gridStepOf(setting: SnapSetting): number {
  return setting.off ? 0.5 : effectiveSnapStep(setting);
}

export function magneticSnap(value: number, step: number, pixelsPerBeat: number): number {
  if (step === 0) return value;
  const nearest = Math.round(value / step) * step;
  return Math.abs(nearest - value) * pixelsPerBeat <= magnetPixels ? nearest : value;
}

// The allowance keeps a value that is a grid point but for rounding on that point.
export function floorSnap(value: number, step: number): number {
  if (step === 0) return value;
  return Math.floor(value / step + 1e-9) * step;
}
