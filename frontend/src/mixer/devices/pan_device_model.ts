// The pan device's readings as a left and a right channel, and the balance between them. Pure.
import { clamp } from "./device_view_model";

// A mono output is heard on both sides; a negative reading counts as silence.
export function stereoReadings(readings: readonly number[]): [left: number, right: number] {
  const left = readings[0] ?? 0;
  const right = readings[1] ?? left;
  return [Math.max(left, 0), Math.max(right, 0)];
}

// -1 all left, 1 all right; silence is centred.
export function balance(left: number, right: number): number {
  const l = Math.max(left, 0);
  const r = Math.max(right, 0);
  if (l + r <= 1e-6) return 0;
  return clamp((r - l) / (l + r), -1, 1);
}

// Where the marker stands along the track, in percent.
export function markerPercent(balanceValue: number): number {
  return (balanceValue + 1) * 50;
}
