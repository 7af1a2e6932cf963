// Time bounds of the back end's clip timings put onto one axis: which domain an axis takes, how a bound is
// converted into it, and how a child's bounds reach its parent's axis through the instance's tempo map.
// Pure: no Solid, no DOM.
import type { Extent, TempoRange, TimeBound } from "../../backend/protocol/answers";

export const missingTempoMessage = "an instance names every tempo of its child's timing";

// Seconds, or beats of one tempo key.
export type AxisDomain = { type: "seconds" } | { type: "beats"; tempo: number };

// A bound on an axis; an unbounded end is +Infinity.
export interface AxisRange {
  min: number;
  max: number;
}

// Puts a bound (in the domain of the timing it belongs to) onto an axis.
export type OnAxis = (bound: TimeBound) => AxisRange;

export type TempoTable = Record<string, TempoRange>;

function isZeroOrUnbounded(value: number | null): boolean {
  return value === null || value === 0;
}

// Such a bound means the same in every domain, so it neither decides an axis nor needs converting.
export function isDomainFree(bound: TimeBound): boolean {
  return isZeroOrUnbounded(bound.min) && isZeroOrUnbounded(bound.max);
}

function boundsOf(extent: Extent): TimeBound[] {
  return [extent.head, extent.tail_start, extent.tail_end];
}

export function axisDomainOf(extents: Iterable<Extent>): AxisDomain {
  let tempo: number | undefined;
  for (const extent of extents) {
    for (const bound of boundsOf(extent)) {
      if (isDomainFree(bound)) continue;
      if (bound.domain.type === "seconds") return { type: "seconds" };
      if (tempo !== undefined && tempo !== bound.domain.tempo) return { type: "seconds" };
      tempo = bound.domain.tempo;
    }
  }
  return tempo === undefined ? { type: "seconds" } : { type: "beats", tempo };
}

function unbounded(value: number | null): number {
  return value ?? Infinity;
}

// value × factor where an unbounded value stays unbounded and 0 stays 0, so that no product is NaN.
function scale(value: number, factor: number): number {
  if (value === Infinity || value === 0) return value;
  const scaled = value * factor;
  return Number.isNaN(scaled) ? 0 : scaled;
}

function tempoOf(tempi: TempoTable, tempo: number): { min: number; max: number } {
  const range = tempi[String(tempo)];
  return { min: unbounded(range?.min_bpm ?? null), max: unbounded(range?.max_bpm ?? null) };
}

function toSeconds(range: AxisRange, tempo: number, tempi: TempoTable): AxisRange {
  // The widest stretch of time the tempo allows: the fastest tempo for the minimum, the slowest for the maximum.
  const bpm = tempoOf(tempi, tempo);
  return { min: scale(range.min, 60 / bpm.max), max: scale(range.max, 60 / bpm.min) };
}

function toBeats(range: AxisRange, tempo: number, tempi: TempoTable): AxisRange {
  const bpm = tempoOf(tempi, tempo);
  return { min: scale(range.min, bpm.min / 60), max: scale(range.max, bpm.max / 60) };
}

export function readBound(bound: TimeBound): AxisRange {
  return { min: unbounded(bound.min), max: unbounded(bound.max) };
}

export function boundOntoAxis(bound: TimeBound, axis: AxisDomain, tempi: TempoTable): AxisRange {
  const range = readBound(bound);
  if (isDomainFree(bound)) return range;
  const domain = bound.domain;
  if (domain.type === "beats" && axis.type === "beats" && domain.tempo === axis.tempo) return range;
  const seconds = domain.type === "seconds" ? range : toSeconds(range, domain.tempo, tempi);
  return axis.type === "seconds" ? seconds : toBeats(seconds, axis.tempo, tempi);
}

export function axisConverter(axis: AxisDomain, tempi: TempoTable): OnAxis {
  return (bound) => boundOntoAxis(bound, axis, tempi);
}

// The bound in the parent timing's tempo keys. A missing key breaks what the back end promises, so it stops
// as an internal error rather than being drawn wrongly.
export function renameTempo(bound: TimeBound, tempi: Record<string, number>): TimeBound {
  if (bound.domain.type !== "beats" || isDomainFree(bound)) return bound;
  const tempo = tempi[String(bound.domain.tempo)];
  if (tempo === undefined) throw new Error(missingTempoMessage);
  return { ...bound, domain: { type: "beats", tempo } };
}

export function renameExtent(extent: Extent, tempi: Record<string, number>): Extent {
  return {
    head: renameTempo(extent.head, tempi),
    tail_start: renameTempo(extent.tail_start, tempi),
    tail_end: renameTempo(extent.tail_end, tempi),
  };
}

// A child's conversion: rename through the instance, then convert as the parent does. Composes to any depth.
export function throughInstance(parent: OnAxis, tempi: Record<string, number>): OnAxis {
  return (bound) => parent(renameTempo(bound, tempi));
}
