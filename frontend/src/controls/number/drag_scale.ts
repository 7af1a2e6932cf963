// How a vertical drag maps pixels to values, and how a number input rounds, formats and reads its values.
// Pure.
import type { DragScale } from "../../backend/protocol/answers";
import { isRecord } from "../../platform/narrow";
import { parseNumber } from "../../vocabulary/value_formats";
import type { VerticalDragFunctions } from "./vertical_drag";

export type { DragScale };

export type EditPhase = "move" | "commit" | "cancel";

export const wholeNumberDragScale: DragScale = { scale: "linear", interval: 1, rate: 10 };

// A full sweep of the span takes this many pixels.
const sweepPixels = 250;

// Steps of 1, 2 or 5 times a power of ten, the largest that a pixel of the sweep reaches.
export function defaultDragScale(min: number, max: number): DragScale | undefined {
  const span = max - min;
  if (!Number.isFinite(span) || span <= 0) return undefined;
  const perPixel = span / sweepPixels;
  const magnitude = 10 ** Math.floor(Math.log10(perPixel));
  const mantissa = perPixel / magnitude;
  const interval = mantissa >= 5 ? 5 * magnitude : mantissa >= 2 ? 2 * magnitude : magnitude;
  return { scale: "linear", interval, rate: sweepPixels / span };
}

// What Shift gives: ten times finer in both step and speed.
export function fineScale(scale: DragScale): DragScale {
  return { scale: scale.scale, interval: scale.interval / 10, rate: scale.rate * 10 };
}

// A drag scale as the back end's input and parameter definitions carry it; none when malformed.
export function asDragScale(value: unknown): DragScale | undefined {
  if (!isRecord(value)) return undefined;
  const { scale, interval, rate } = value;
  if (scale !== "linear" && scale !== "log") return undefined;
  if (typeof interval !== "number" || typeof rate !== "number") return undefined;
  if (!Number.isFinite(interval) || interval < 0 || !Number.isFinite(rate) || rate <= 0) return undefined;
  return { scale, interval, rate };
}

export interface NumberRules {
  min?: number | undefined;
  max?: number | undefined;
  // Decimal places.
  decimals: number;
}

// Decimal places from the `precision` and `whole` properties: truncated and kept to 0..100.
export function decimalPlaces(precision: number | undefined, whole: boolean | undefined): number {
  if (whole) return 0;
  const places = Math.trunc(precision ?? 2);
  return Number.isFinite(places) ? Math.min(100, Math.max(0, places)) : 2;
}

export function clampInto(value: number, min: number | undefined, max: number | undefined): number {
  let clamped = value;
  if (max !== undefined) clamped = Math.min(max, clamped);
  if (min !== undefined) clamped = Math.max(min, clamped);
  return clamped;
}

// Rounds to the decimals, halves toward positive infinity, then clamps into the bounds.
export function normalise(value: number, rules: NumberRules): number {
  // toFixed cannot take more than 100 places; beyond 15 a double has nothing left to round.
  const places = Math.min(rules.decimals, 15);
  const factor = 10 ** places;
  // Math.round takes halves toward positive infinity.
  let rounded = Math.round(value * factor) / factor;
  // The product can lose the value for large numbers; keep the value itself then.
  if (!Number.isFinite(rounded)) rounded = value;
  rounded = Number(rounded.toFixed(places));
  return clampInto(rounded === 0 ? 0 : rounded, rules.min, rules.max);
}

export function formatNumber(value: number, rules: NumberRules, formatValue?: (value: number) => string): string {
  const normalised = normalise(value, rules);
  return formatValue ? formatValue(normalised) : normalised.toFixed(rules.decimals);
}

export function parseNumberText(
  text: string,
  rules: NumberRules,
  parseValue?: (text: string) => number | null | undefined,
): number | undefined {
  const parsed = parseValue ? parseValue(text) : parseNumber(text);
  if (parsed === null || parsed === undefined || !Number.isFinite(parsed)) return undefined;
  return normalise(parsed, rules);
}

// The position snapped to a multiple of the interval, kept to 15 significant digits so that steps of 0.1
// read as 0.3, not 0.30000000000000004.
export function snapTo(position: number, interval: number): number {
  if (!(interval > 0)) return position;
  return Number((Math.round(position / interval) * interval).toPrecision(15));
}

// How a number input's drag advances, clamps and snaps over a scale: Shift takes the fine scale; a "log"
// scale doubles per `rate` pixels and cannot leave 0.
export function numberDragFunctions(scale: DragScale, rules: NumberRules): VerticalDragFunctions {
  const fine = fineScale(scale);
  return {
    advance(position, pixels, isFine) {
      const { scale: kind, rate } = isFine ? fine : scale;
      if (kind === "log") return position > 0 ? position * 2 ** (pixels / rate) : position;
      return position + pixels / rate;
    },
    clamp: (position) => clampInto(position, rules.min, rules.max),
    value: (position, isFine) => normalise(snapTo(position, (isFine ? fine : scale).interval), rules),
    position: (value) => value,
  };
}
