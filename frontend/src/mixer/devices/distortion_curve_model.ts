// The distortion's transfer curve: the output for inputs from -1 to 1 through one of six shapers, with drive
// before it, a bias that moves the shaper's working point and output gain and mix after it. Pure.
import {
  clamp,
  closedPath,
  coordinate,
  ghostCombinations,
  prefixedPath,
  reachList,
  type ParamSetting,
} from "./device_view_model";

export type Shaper = (x: number) => number;

const triangleFold: Shaper = (x) => {
  const t = x - 4 * Math.round(x / 4);
  return Math.abs(t) <= 1 ? t : Math.sign(t) * (2 - Math.abs(t));
};

// By type index: soft, gentle, hard, asymmetric, sine fold, triangle fold.
export const shapers: readonly Shaper[] = [
  Math.tanh,
  (x) => x / Math.sqrt(1 + x * x),
  (x) => clamp(x, -1, 1),
  (x) => (x >= 0 ? Math.tanh(x) : x / (1 - x)),
  Math.sin,
  triangleFold,
];

export function shaperOf(type: number): Shaper {
  return shapers[clamp(Math.round(type), 0, shapers.length - 1)] as Shaper;
}

export interface DistortionShape {
  type: number;
  // dB, percent, dB, percent.
  drive: number;
  bias: number;
  output: number;
  mix: number;
}

const gain = (db: number) => 10 ** (db / 20);

// The transfer as a function of the input, with the shape's constants worked out once.
export function transfer(shape: DistortionShape): (x: number) => number {
  const shaper = shaperOf(shape.type);
  const drive = gain(shape.drive);
  const bias = shape.bias / 100;
  const offset = shaper(bias);
  const mix = shape.mix / 100;
  const wetGain = gain(shape.output) * mix;
  return (x) => x * (1 - mix) + (shaper(drive * x + bias) - offset) * wetGain;
}

export function inputX(x: number): number {
  return (100 * (x + 1)) / 2;
}

// Math.min and Math.max rather than `clamp`: this runs for every point of 17 curves a frame, where a call into
// another module per point costs as much as the arithmetic around it.
export function outputY(y: number): number {
  return 100 * Math.min(1.3, Math.max(-0.3, (1.25 - y) / 2.5));
}

export function segmentCount(from: number, to: number): number {
  return Math.max(2, Math.round((800 * (to - from)) / 2));
}

// The input of a curve's point; the last one is the end itself, whatever the rounding.
function inputAt(index: number, from: number, to: number, segments: number): number {
  return index === segments ? to : from + ((to - from) * index) / segments;
}

// The text before each point's output: the command and the input's coordinate.
function pointPrefixes(from: number, to: number, segments: number): string[] {
  return Array.from({ length: segments + 1 }, (_, index) => {
    const x = inputAt(index, from, to, segments);
    return `${index === 0 ? "M" : " L"}${coordinate(inputX(x))},`;
  });
}

// The whole input's are the same for every curve and ghost.
let wholePrefixes: string[] | undefined;
// The outputs of the curve being written, reused from curve to curve.
let outputs = new Float64Array(0);

export function curvePath(shape: DistortionShape, from = -1, to = 1): string {
  const output = transfer(shape);
  const segments = segmentCount(from, to);
  const prefixes =
    from === -1 && to === 1 ? (wholePrefixes ??= pointPrefixes(-1, 1, segments)) : pointPrefixes(from, to, segments);
  if (outputs.length <= segments) outputs = new Float64Array(segments + 1);
  for (let index = 0; index <= segments; index += 1) {
    outputs[index] = outputY(output(inputAt(index, from, to, segments)));
  }
  return prefixedPath(prefixes, outputs, segments + 1);
}

// A curve closed along the zero line.
export function areaPath(curve: string, from = -1, to = 1): string {
  return closedPath(curve, [
    [inputX(to), outputY(0)],
    [inputX(from), outputY(0)],
  ]);
}

// How far the input reaches along the curve: none for silence or a bypassed device.
export function inputReach(level: number | undefined, bypassed: boolean): number | undefined {
  if (level === undefined || bypassed) return undefined;
  const reach = Math.min(level, 1);
  return reach >= 0.001 ? reach : undefined;
}

export interface DistortionSettings {
  drive: ParamSetting;
  bias: ParamSetting;
  output: ParamSetting;
  mix: ParamSetting;
}

const order = ["drive", "bias", "output", "mix"] as const;

export function currentShape(type: number, settings: DistortionSettings): DistortionShape | undefined {
  const [drive, bias, output, mix] = order.map((key) => settings[key].value);
  if (drive === undefined || bias === undefined || output === undefined || mix === undefined) return undefined;
  return { type, drive, bias, output, mix };
}

export interface DistortionDrawing {
  // Absent while a parameter is driven.
  full?: string;
  lit?: string;
  area?: string;
  ghosts: string[];
}

export function distortionDrawing(
  type: number,
  settings: DistortionSettings,
  reach: number | undefined,
): DistortionDrawing {
  const combinations = ghostCombinations(
    order.map((key) => reachList(settings[key])),
    order.map((key) => settings[key].value),
  );
  const ghosts = combinations.map(([drive, bias, output, mix]) =>
    curvePath({ type, drive: drive as number, bias: bias as number, output: output as number, mix: mix as number }),
  );
  const shape = currentShape(type, settings);
  if (!shape) return { ghosts };
  const full = curvePath(shape);
  const lit = reach === undefined ? full : curvePath(shape, -reach, reach);
  const area = reach === undefined ? areaPath(full) : areaPath(lit, -reach, reach);
  return { full, lit, area, ghosts };
}

// The type picker's icon: the shaper driven hard enough to show its character, 49 points across 24 by 18.
export function typeIconPoints(type: number): string | undefined {
  if (!Number.isInteger(type) || type < 0 || type >= shapers.length) return undefined;
  const shaper = shapers[type] as Shaper;
  const drive = type < 4 ? 3 : 5.2;
  const points: string[] = [];
  for (let index = 0; index <= 48; index += 1) {
    const x = -1 + index / 24;
    points.push(`${coordinate(2 + (x + 1) * 10)},${coordinate(9 - shaper(x * drive) * 6.5)}`);
  }
  return points.join(" ");
}
