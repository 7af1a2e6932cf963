// Geometry of the level meter bars and their tick column: orientation, bar layout, bar rectangles, the
// gradient's stops and tick positions. Plain arithmetic, no Solid or DOM.
import type { MeterScale } from "./meter_scale_model";

export type Orientation = "horizontal" | "vertical";

export interface Size {
  width: number;
  height: number;
}

export interface BarLayout {
  barSize: number;
  gap: number;
  // Where each bar begins across the bars, 1 px in from the edge.
  starts: number[];
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function orientationOf(size: Size): Orientation {
  return size.width > size.height ? "horizontal" : "vertical";
}

// Along the bars, 1 px in from both ends.
export function innerLength(size: Size): number {
  return Math.max(0, (orientationOf(size) === "horizontal" ? size.width : size.height) - 2);
}

// Across the bars, 1 px in from both sides.
export function innerBreadth(size: Size): number {
  return (orientationOf(size) === "horizontal" ? size.height : size.width) - 2;
}

export function barLayout(size: number, count: number): BarLayout {
  if (count <= 0 || size <= 0) return { barSize: 0, gap: 0, starts: [] };
  const gaps = count - 1;
  // A gap only where the bars keep at least 2 px each.
  const gap = gaps > 0 && (size - gaps) / count >= 2 ? 1 : 0;
  const barSize = Math.max((size - gaps * gap) / count, 0);
  const stride = barSize + gap;
  return { barSize, gap, starts: Array.from({ length: count }, (_, index) => 1 + index * stride) };
}

export function barRect(orientation: Orientation, length: number, start: number, barSize: number, ratio: number): Rect {
  return orientation === "vertical"
    ? { x: start, y: 1 + length * (1 - ratio), width: barSize, height: length * ratio }
    : { x: 1, y: start, width: length * ratio, height: barSize };
}

export function levelRatio(scale: MeterScale, level: number): number {
  return scale.dbToRatio(level > 0 ? 20 * Math.log10(level) : -Infinity);
}

export interface GradientStop {
  offset: string;
  color: string;
}

export function gradientStops(scale: MeterScale): GradientStop[] {
  const stops: [number, string][] = [
    [scale.min, "rgb(31, 94, 0)"],
    [-40, "rgb(55, 161, 0)"],
    [-18, "rgb(12, 255, 23)"],
    [-6, "rgb(255, 255, 0)"],
    [0, "rgb(255, 154, 0)"],
  ];
  // Two stops at 0 dB: a hard change from orange to red for the headroom.
  if (scale.max > 0) stops.push([0, "rgb(255, 51, 0)"], [scale.max, "rgb(190, 0, 0)"]);
  return stops
    .filter(([db]) => db >= scale.min && db <= scale.max)
    .map(([db, color]) => ({ offset: `${scale.dbToRatio(db) * 100}%`, color }));
}

export interface Tick {
  y: number;
  label: string;
}

// Labels show magnitudes: the column reads the same above and below 0 dB.
export function tickMarks(ticks: readonly number[], dbToRatio: (db: number) => number, height: number): Tick[] {
  return ticks.map((tick) => ({
    y: Math.min(Math.max((1 - dbToRatio(tick)) * height, 0.5), height - 0.5),
    label: String(Math.abs(tick)),
  }));
}

export interface Line {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

// Across one bar at `ratio` along the inner length.
export function holdLine(
  orientation: Orientation,
  length: number,
  start: number,
  barSize: number,
  ratio: number,
): Line {
  return orientation === "vertical"
    ? { x1: start, x2: start + barSize, y1: 1 + length * (1 - ratio), y2: 1 + length * (1 - ratio) }
    : { x1: 1 + length * ratio, x2: 1 + length * ratio, y1: start, y2: start + barSize };
}

// Across the whole meter at `ratio` along the inner length.
export function zeroLine(size: Size, ratio: number): Line {
  const length = innerLength(size);
  return orientationOf(size) === "vertical"
    ? { x1: 0, x2: size.width, y1: 1 + length - ratio * length, y2: 1 + length - ratio * length }
    : { x1: 1 + length * ratio, x2: 1 + length * ratio, y1: 0, y2: size.height };
}
