// The compressor's static transfer curve: output level over input level with a soft knee, on axes that run from
// the threshold's lowest setting to 12 dB above its highest. Pure.
import {
  clamp,
  closedPath,
  ghostCombinations,
  polylinePath,
  reachList,
  type ParamSetting,
} from "./device_view_model";

export interface CompressorAxes {
  min: number;
  top: number;
}

export interface CompressorShape {
  threshold: number;
  // Percent: 0 leaves the level alone, 100 holds it at the threshold.
  compression: number;
  knee: number;
  makeup: number;
}

export const levelCount = 289;
export const gridStep = 12;

export function compressorAxes(thresholdMin: number, thresholdMax: number): CompressorAxes {
  return { min: thresholdMin, top: thresholdMax + 12 };
}

export function levelX(axes: CompressorAxes, level: number): number {
  return (100 * (level - axes.min)) / (axes.top - axes.min);
}

// Kept a little beyond the box, so a curve leaving it still leaves at the right slope.
export function levelY(axes: CompressorAxes, level: number): number {
  return 100 * clamp((axes.top - level) / (axes.top - axes.min), -0.3, 1.3);
}

// dB taken off at input level `level` (0 or negative).
export function gainReduction(level: number, shape: Omit<CompressorShape, "makeup">): number {
  const over = level - shape.threshold;
  const knee = Math.max(0, shape.knee);
  const half = knee / 2;
  const slope = shape.compression / 100;
  if (over <= -half) return 0;
  if (over >= half) return -slope * over;
  return (-slope * (over + half) ** 2) / (2 * knee);
}

export function outputLevel(level: number, shape: CompressorShape): number {
  return level + gainReduction(level, shape) + shape.makeup;
}

// The input levels the curve passes through: evenly spaced over the axis, plus the knee's ends and the
// threshold, so a hard knee keeps its corner.
export function curveLevels(axes: CompressorAxes, shape: Pick<CompressorShape, "threshold" | "knee">): number[] {
  const levels = Array.from(
    { length: levelCount },
    (_, index) => axes.min + ((axes.top - axes.min) * index) / (levelCount - 1),
  );
  for (const level of [shape.threshold - shape.knee / 2, shape.threshold, shape.threshold + shape.knee / 2]) {
    if (level > axes.min && level < axes.top) levels.push(level);
  }
  return levels.sort((a, b) => a - b);
}

export function curvePath(axes: CompressorAxes, shape: CompressorShape): string {
  const levels = curveLevels(axes, shape);
  return polylinePath(
    levels.map((level) => levelX(axes, level)),
    levels.map((level) => levelY(axes, outputLevel(level, shape))),
  );
}

export function areaPath(curve: string): string {
  return closedPath(curve, [
    [100, 100],
    [0, 100],
  ]);
}

// Multiples of 12 dB strictly inside the axis.
export function gridLevels(axes: CompressorAxes): number[] {
  const levels: number[] = [];
  for (let level = Math.floor(axes.min / gridStep) * gridStep; level < axes.top; level += gridStep) {
    if (level > axes.min) levels.push(level);
  }
  return levels;
}

export interface CompressorSettings {
  threshold: ParamSetting;
  compression: ParamSetting;
  knee: ParamSetting;
  makeup: ParamSetting;
}

const order = ["threshold", "compression", "knee", "makeup"] as const;

// The shape the settings draw, while none of them is driven.
export function currentShape(settings: CompressorSettings): CompressorShape | undefined {
  const [threshold, compression, knee, makeup] = order.map((key) => settings[key].value);
  if (threshold === undefined || compression === undefined || knee === undefined || makeup === undefined) {
    return undefined;
  }
  return { threshold, compression, knee, makeup };
}

export function ghostShapes(settings: CompressorSettings): CompressorShape[] {
  const combinations = ghostCombinations(
    order.map((key) => reachList(settings[key])),
    order.map((key) => settings[key].value),
  );
  return combinations.map(([threshold, compression, knee, makeup]) => ({
    threshold: threshold as number,
    compression: compression as number,
    knee: knee as number,
    makeup: makeup as number,
  }));
}

// Where the level dot sits for an input level in dB: on the curve, held at the top of the axis; none below the
// axis.
export function levelDot(
  axes: CompressorAxes,
  shape: CompressorShape,
  inputDb: number,
): { x: number; y: number } | undefined {
  if (!(inputDb >= axes.min)) return undefined;
  const level = Math.min(inputDb, axes.top);
  return { x: levelX(axes, level), y: levelY(axes, outputLevel(level, shape)) };
}

export interface CompressorDrawing {
  // Absent while a drawn parameter is driven.
  line?: string;
  area?: string;
  ghosts: string[];
}

export function compressorDrawing(axes: CompressorAxes, settings: CompressorSettings): CompressorDrawing {
  const ghosts = ghostShapes(settings).map((shape) => curvePath(axes, shape));
  const shape = currentShape(settings);
  if (!shape) return { ghosts };
  const line = curvePath(axes, shape);
  return { line, area: areaPath(line), ghosts };
}
