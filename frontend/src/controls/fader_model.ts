// The gain fader's maths: where a level sits on the meter scale, the level under the pointer (0.1 dB, kept
// on the scale, snapped near a resting value) and its texts. Pure.
import type { MeterScale } from "../mixer/meters/meter_scale_model";

export type FaderScale = Pick<MeterScale, "min" | "max" | "dbToRatio" | "ratioToDb">;

export interface FaderSnap {
  snapTo?: number | undefined;
  // dB either side of `snapTo` that land on it.
  snapThreshold?: number | undefined;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

// Top offset of a level as a fraction of the fader's height.
export function faderTop(scale: FaderScale, db: number): number {
  return 1 - scale.dbToRatio(clamp(db, scale.min, scale.max));
}

// The level at `offset` pixels below the top of a fader `height` pixels high.
export function faderValueAt(scale: FaderScale, offset: number, height: number, snap: FaderSnap): number {
  const raw = scale.ratioToDb(1 - offset / Math.max(1, height));
  const rounded = clamp(Math.round(raw * 10) / 10, scale.min, scale.max);
  const { snapTo } = snap;
  if (snapTo !== undefined && Math.abs(rounded - snapTo) <= (snap.snapThreshold ?? 0)) return snapTo;
  return rounded === 0 ? 0 : rounded;
}

export function faderTooltipText(db: number): string {
  return `${db.toFixed(1)} dB`;
}

export function faderCardText(db: number): string {
  const rounded = Number(db.toFixed(1));
  return `${rounded === 0 ? 0 : rounded} dB`;
}
