// Where a slider's thumb stands and which value a point of its track gives. Pure.
import { clampInto, snapTo } from "./number/drag_scale";

export function sliderFraction(position: number, min: number, max: number): number {
  if (max === min) return 0;
  return Math.min(1, Math.max(0, (position - min) / (max - min)));
}

// The value at a fraction of the track, snapped to the step and kept inside the range.
export function sliderValueAt(fraction: number, min: number, max: number, step: number | undefined): number {
  let value = min + Math.min(1, Math.max(0, fraction)) * (max - min);
  if (step !== undefined && step > 0) value = min + snapTo(value - min, step);
  value = Number(value.toPrecision(15));
  const [low, high] = min <= max ? [min, max] : [max, min];
  return clampInto(value, low, high);
}
