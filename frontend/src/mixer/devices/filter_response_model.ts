// The filter's magnitude response over a logarithmic frequency axis, from +21 dB at the top to -30 dB at the
// bottom, and the readout of its cutoff. Pure.
import { clamp, closedPath, coordinate, type ParamSetting } from "./device_view_model";

export const filterModes = { lowPass: 0, highPass: 1, bandPass: 2, notch: 3 } as const;

export interface FilterBounds {
  // The cutoff's and the resonance's settings ranges.
  fmin: number;
  fmax: number;
  qmin: number;
  qmax: number;
  sampleRate: number;
}

export const pointCount = 512;
export const gridFrequencies = [100, 1000, 10000] as const;

// The cutoff as the filter runs it: on its range, and below the rate's half where the filter still works.
export function effectiveCutoff(cutoff: number, bounds: FilterBounds): number {
  const onRange = clamp(cutoff, bounds.fmin, bounds.fmax);
  return Math.min(onRange, Math.max(0.49 * bounds.sampleRate, bounds.fmin));
}

// The level in dB at `frequency` of a filter of `mode` at the effective `cutoff` with the given resonance.
export function magnitude(frequency: number, mode: number, cutoff: number, resonance: number, bounds: FilterBounds) {
  const q = clamp(resonance, bounds.qmin, bounds.qmax);
  const w = Math.tan((Math.PI * frequency) / bounds.sampleRate) / Math.tan((Math.PI * cutoff) / bounds.sampleRate);
  const c = 1 / q;
  const d = Math.hypot(1 - w * w, c * w);
  const numerator =
    mode === filterModes.highPass
      ? w * w
      : mode === filterModes.bandPass
        ? c * w
        : mode === filterModes.notch
          ? Math.abs(1 - w * w)
          : 1;
  return 20 * Math.log10(numerator / d);
}

export function frequencyX(frequency: number, bounds: Pick<FilterBounds, "fmin" | "fmax">): number {
  return (100 * Math.log(frequency / bounds.fmin)) / Math.log(bounds.fmax / bounds.fmin);
}

export function levelY(db: number): number {
  return 100 * clamp((21 - db) / 51, -0.3, 1.3);
}

export function curveFrequency(index: number, bounds: Pick<FilterBounds, "fmin" | "fmax">): number {
  return bounds.fmin * Math.exp((Math.log(bounds.fmax / bounds.fmin) * index) / (pointCount - 1));
}

export interface FilterCurve {
  line: string;
  area: string;
}

// The response of one setting; frequencies from the rate's half up, which the filter can't hold, are left out.
export function filterCurve(mode: number, cutoff: number, resonance: number, bounds: FilterBounds): FilterCurve {
  const corner = effectiveCutoff(cutoff, bounds);
  let line = "";
  let lastX: number | undefined;
  for (let index = 0; index < pointCount; index += 1) {
    const frequency = curveFrequency(index, bounds);
    if (!(frequency < bounds.sampleRate / 2)) continue;
    const y = levelY(magnitude(frequency, mode, corner, resonance, bounds));
    if (Number.isNaN(y)) continue;
    const x = (100 * index) / (pointCount - 1);
    line += lastX === undefined ? "M" : " L";
    line += coordinate(x);
    line += ",";
    line += coordinate(y);
    lastX = x;
  }
  if (lastX === undefined) return { line: "", area: "" };
  return {
    line,
    area: closedPath(line, [
      [lastX, 100],
      [0, 100],
    ]),
  };
}

// The cutoffs and resonances the ghosts are drawn at. Unlike the other drawings, a cutoff that has a value
// keeps it among the ghosts' cutoffs beside the ends of its reach.
export function ghostPairs(cutoff: ParamSetting, resonance: ParamSetting): [number, number][] {
  const cutoffs: number[] = cutoff.value === undefined ? [] : [cutoff.value];
  if (cutoff.range && cutoff.range.min !== cutoff.range.max) cutoffs.push(cutoff.range.min, cutoff.range.max);
  else if (cutoff.range && cutoff.value === undefined) cutoffs.push(cutoff.range.min);
  const resonances: number[] =
    resonance.value !== undefined
      ? [resonance.value]
      : resonance.range
        ? resonance.range.min === resonance.range.max
          ? [resonance.range.min]
          : [resonance.range.min, resonance.range.max]
        : [];
  const pairs: [number, number][] = [];
  const seen = new Set<string>([`${cutoff.value ?? "-"},${resonance.value ?? "-"}`]);
  for (const c of cutoffs) {
    for (const q of resonances) {
      const key = `${c},${q}`;
      if (seen.has(key)) continue;
      seen.add(key);
      pairs.push([c, q]);
    }
  }
  return pairs;
}

export interface FilterDrawing {
  // Absent while the cutoff or the resonance is driven.
  curve?: FilterCurve;
  ghosts: string[];
}

export function filterDrawing(
  mode: number,
  cutoff: ParamSetting,
  resonance: ParamSetting,
  bounds: FilterBounds,
): FilterDrawing {
  // A setting whose every point lies beyond the rate's half draws nothing.
  const ghosts = ghostPairs(cutoff, resonance)
    .map(([c, q]) => filterCurve(mode, c, q, bounds).line)
    .filter((line) => line !== "");
  if (cutoff.value === undefined || resonance.value === undefined) return { ghosts };
  return { curve: filterCurve(mode, cutoff.value, resonance.value, bounds), ghosts };
}

export function frequencyText(frequency: number): string {
  return frequency >= 1000 ? `${(frequency / 1000).toFixed(1)} kHz` : `${Math.round(frequency)} Hz`;
}

// The effective cutoff, or the span of effective cutoffs a driven cutoff sweeps.
export function cutoffReadout(cutoff: ParamSetting, bounds: FilterBounds): string | undefined {
  if (cutoff.value !== undefined) return frequencyText(effectiveCutoff(cutoff.value, bounds));
  if (!cutoff.range) return undefined;
  const ends = [cutoff.range.min, cutoff.range.max].map((end) => effectiveCutoff(end, bounds));
  const [low, high] = [Math.min(...ends), Math.max(...ends)].map(frequencyText);
  return low === high ? low : `${low} – ${high}`;
}
