// The rules every drawing device view shares: what a drawing knows of one parameter, the values modulation can
// take it to, the combinations of those values drawn as ghosts, and the text of a drawn path. Pure.
import type { ValueRange } from "../../modulation/control_value";

// One parameter as a drawing sees it: no value while modulation drives it, and the range modulation can reach.
export interface ParamSetting {
  value: number | undefined;
  range: ValueRange | undefined;
}

// The values a ghost of this parameter is drawn at: both ends of a real range, else the value itself, else the
// one end of a range that has collapsed.
export function reachList(setting: ParamSetting): number[] {
  const { value, range } = setting;
  if (range && range.min !== range.max) return [range.min, range.max];
  if (value !== undefined) return [value];
  if (range) return [range.min];
  return [];
}

// Every combination of one value per list, each distinct one once, leaving out the one the drawing shows now
// (a parameter without a value never matches it). The first list varies slowest.
export function ghostCombinations(
  lists: readonly (readonly number[])[],
  current: readonly (number | undefined)[],
): number[][] {
  let combinations: number[][] = [[]];
  for (const list of lists) {
    combinations = combinations.flatMap((head) => list.map((value) => [...head, value]));
  }
  const seen = new Set<string>([current.map((value) => (value === undefined ? "-" : String(value))).join(",")]);
  return combinations.filter((combination) => {
    const key = combination.join(",");
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

function hundredthsText(hundredths: number): string {
  const magnitude = hundredths < 0 ? -hundredths : hundredths;
  const whole = Math.floor(magnitude / 100);
  const fraction = magnitude - whole * 100;
  return `${hundredths < 0 ? "-" : ""}${whole}${fraction < 10 ? ".0" : "."}${fraction}`;
}

// Every drawing keeps its coordinates within 30% beyond its 100-unit box, so their texts are looked up: a drag
// redraws thousands of them a frame.
const tableFirst = -3000;
const tableLast = 13000;
let table: string[] | undefined;

function coordinateTable(): string[] {
  return Array.from({ length: tableLast - tableFirst + 1 }, (_, index) => hundredthsText(index + tableFirst));
}

// A coordinate with two decimals.
export function coordinate(value: number): string {
  const hundredths = Math.round(value * 100);
  if (hundredths >= tableFirst && hundredths <= tableLast) {
    return (table ??= coordinateTable())[hundredths - tableFirst] as string;
  }
  return Number.isFinite(hundredths) ? hundredthsText(hundredths) : value.toFixed(2);
}

// The path through the first `count` points: "M" to the first, "L" to each further one. Built piece by piece:
// the engine then joins the pieces once, where a template per point would copy them.
export function polylinePath(xs: ArrayLike<number>, ys: ArrayLike<number>, count = xs.length): string {
  let path = "";
  for (let index = 0; index < count; index += 1) {
    path += index === 0 ? "M" : " L";
    path += coordinate(xs[index] as number);
    path += ",";
    path += coordinate(ys[index] as number);
  }
  return path;
}

// A line path whose points' leading texts, the command and the x coordinate with its comma, are written
// already, as for curves over the same inputs: each y's coordinate follows its point's prefix.
export function prefixedPath(
  prefixes: readonly string[],
  ys: ArrayLike<number>,
  count = prefixes.length,
): string {
  let path = "";
  for (let index = 0; index < count; index += 1) {
    path += prefixes[index] as string;
    path += coordinate(ys[index] as number);
  }
  return path;
}

// A line path closed through further corners, for the filled area under a curve.
export function closedPath(path: string, corners: readonly (readonly [number, number])[]): string {
  if (path === "") return "";
  const tail = corners.map(([x, y]) => ` L${coordinate(x)},${coordinate(y)}`).join("");
  return `${path}${tail} Z`;
}
