// The knob's maths: value and dial position through an optional log taper, skew and bipolar centre, the
// quantising step, the text shown for a value, the dial's arcs and how a vertical drag moves the dial. Pure.
import type { QuantityFormat } from "../vocabulary/value_formats";
import { formatQuantity, plainFormat } from "../vocabulary/value_formats";
import type { VerticalDragFunctions } from "./number/vertical_drag";

export interface KnobSettings {
  min: number;
  max: number;
  // Values are multiples of it counted from `min` when it is above 0.
  step?: number | undefined;
  // "log" for a logarithmic dial; anything else is linear.
  taper?: string | undefined;
  format?: QuantityFormat | undefined;
}

export interface KnobShape {
  settings: KnobSettings;
  skew?: number | undefined;
  bipolarCenter?: number | undefined;
}

// The dial runs from -135° to +135°, 0° at the top, clockwise.
export const startAngle = -135;
export const sweepAngle = 270;
export const arcRadius = 42;
export const notchInner = 46;
export const notchOuter = 52;
// How close to the middle of the travel a bipolar knob snaps to its centre.
export const centreDetent = 0.025;

export const logRangeText = "A log-tapered knob needs a range above zero, got ";

interface Warp {
  to(value: number): number;
  from(warped: number): number;
}

const identity: Warp = { to: (value) => value, from: (warped) => warped };
const logarithmic: Warp = { to: Math.log, from: Math.exp };

export function knobWarp(settings: KnobSettings): Warp {
  if (settings.taper !== "log") return identity;
  if (!(settings.min > 0)) throw new Error(`${logRangeText}${settings.min}..${settings.max}`);
  return logarithmic;
}

function skewOf(skew: number | undefined): number {
  return skew !== undefined && skew > 0 ? skew : 1;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

export function valueToPosition(shape: KnobShape, value: number): number {
  const { min, max } = shape.settings;
  if (max === min) return 0;
  const warp = knobWarp(shape.settings);
  const k = skewOf(shape.skew);
  const s = (x: number) => (k === 1 ? x : x ** (1 / k));
  const c = warp.to(min);
  const l = warp.to(max);
  const u = warp.to(clamp(value, min, max));
  if (shape.bipolarCenter === undefined) return s((u - c) / (l - c));
  const t = warp.to(clamp(shape.bipolarCenter, min, max));
  if (u <= t) return t === c ? 0.5 : 0.5 * s((u - c) / (t - c));
  return t === l ? 0.5 : 0.5 + 0.5 * s((u - t) / (l - t));
}

export function positionToValue(shape: KnobShape, position: number): number {
  const { min, max } = shape.settings;
  if (max === min) return min;
  const warp = knobWarp(shape.settings);
  const p = clamp(position, 0, 1);
  if (p === 0) return min;
  if (p === 1) return max;
  const k = skewOf(shape.skew);
  const s = (x: number) => (k === 1 ? x : x ** k);
  const c = warp.to(min);
  const l = warp.to(max);
  let warped: number;
  if (shape.bipolarCenter === undefined) {
    warped = c + (l - c) * s(p);
  } else {
    const t = warp.to(clamp(shape.bipolarCenter, min, max));
    warped = p <= 0.5 ? c + (t - c) * s(p / 0.5) : t + (l - t) * s((p - 0.5) / 0.5);
  }
  return clamp(warp.from(warped), min, max);
}

// Multiples of the step (a tenth of it when fine) counted from `min`, halves up, kept to 15 significant
// digits so that steps of 0.1 read as 0.3, not 0.30000000000000004.
export function quantise(settings: KnobSettings, value: number, fine: boolean): number {
  const { min, max, step } = settings;
  if (step === undefined || !(step > 0)) return clamp(value, min, max);
  const size = fine ? step / 10 : step;
  const snapped = min + Math.round((value - min) / size) * size;
  return clamp(Number(snapped.toPrecision(15)), min, max);
}

// Decimal places of a number's shortest text, exponent included: "0.25" has 2, "1e-7" has 7, "1.5e-7" 8.
export function decimalsOf(value: number): number {
  const text = String(Math.abs(value));
  const [mantissa = "", exponent] = text.split("e");
  const point = mantissa.indexOf(".");
  const places = point < 0 ? 0 : mantissa.length - point - 1;
  return Math.max(0, places - (exponent === undefined ? 0 : Number(exponent)));
}

export function displayDecimals(settings: KnobSettings, value: number, fine: boolean): number | undefined {
  const { step } = settings;
  if (step === undefined || !(step > 0)) return undefined;
  const steps = (value - settings.min) / step;
  const offGrid = Math.abs(steps - Math.round(steps)) > 1e-6;
  return Math.min(100, decimalsOf(fine || offGrid ? step / 10 : step));
}

function withoutTrailingZeros(text: string): string {
  return text.includes(".") ? text.replace(/\.?0+$/, "") : text;
}

function numberText(value: number, decimals: number | undefined, trim: boolean): string {
  if (decimals === undefined) return String(Number(value.toFixed(3)) || 0);
  const text = value.toFixed(decimals);
  return trim ? withoutTrailingZeros(text) : text;
}

// The text of the tooltip; the card passes `trim` to drop trailing zeros.
export function knobText(settings: KnobSettings, value: number, fine: boolean, trim = false): string {
  const decimals = displayDecimals(settings, value, fine);
  return formatQuantity(settings.format ?? plainFormat, value, (shown) => numberText(shown, decimals, trim));
}

export function positionAngle(position: number): number {
  return startAngle + position * sweepAngle;
}

export function pointAt(angle: number, radius: number): { x: number; y: number } {
  const radians = ((angle - 90) * Math.PI) / 180;
  return { x: 50 + radius * Math.cos(radians), y: 50 + radius * Math.sin(radians) };
}

export function arcPath(from: number, to: number): string {
  const start = pointAt(from, arcRadius);
  const end = pointAt(to, arcRadius);
  const large = Math.abs(to - from) > 180 ? 1 : 0;
  const sweep = to >= from ? 1 : 0;
  return `M ${start.x} ${start.y} A ${arcRadius} ${arcRadius} 0 ${large} ${sweep} ${end.x} ${end.y}`;
}

// The value arc: from the start of the dial, or from the top for a bipolar knob, where a value at the centre
// draws nothing.
export function valueArcPath(position: number, bipolar: boolean): string {
  const angle = positionAngle(position);
  if (!bipolar) return arcPath(startAngle, angle);
  return Math.abs(angle) < 0.001 ? "" : arcPath(0, angle);
}

export function notchLine(angle: number): { x1: number; y1: number; x2: number; y2: number } {
  const inner = pointAt(angle, notchInner);
  const outer = pointAt(angle, notchOuter);
  return { x1: inner.x, y1: inner.y, x2: outer.x, y2: outer.y };
}

export function knobDragFunctions(shape: KnobShape, sensitivity: number): VerticalDragFunctions {
  return {
    advance: (position, pixels, fine) => position + pixels / sensitivity / (fine ? 10 : 1),
    clamp: (position) => clamp(position, 0, 1),
    value(position, fine) {
      const centre = shape.bipolarCenter;
      if (centre !== undefined && Math.abs(position - 0.5) <= centreDetent) return quantise(shape.settings, centre, fine);
      return quantise(shape.settings, positionToValue(shape, position), fine);
    },
    position: (value) => valueToPosition(shape, value),
  };
}
