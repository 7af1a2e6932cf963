// Decibel conversions and the piecewise-linear scales shared by the level meters and the gain fader. Plain
// arithmetic, no Solid or DOM.

// Silence: the dB of a zero amplitude, and every dB at or below it is a zero amplitude.
export const floorDb = -100;

export function amplitudeToDb(amplitude: number): number {
  return amplitude > 0 ? 20 * Math.log10(amplitude) : floorDb;
}

export function dbToAmplitude(db: number): number {
  return db <= floorDb ? 0 : 10 ** (db / 20);
}

export type ScalePoint = readonly [db: number, ratio: number];

export interface MeterScale {
  min: number;
  max: number;
  // Top first, as the tick column lists them.
  ticks: readonly number[];
  dbToRatio(db: number): number;
  ratioToDb(ratio: number): number;
}

// Linear between the two neighbouring points, held at the first and last point outside them.
function interpolate(points: readonly ScalePoint[], value: number, from: 0 | 1, to: 0 | 1): number {
  const first = points[0] as ScalePoint;
  const last = points[points.length - 1] as ScalePoint;
  if (value <= first[from]) return first[to];
  if (value >= last[from]) return last[to];
  for (let index = 1; index < points.length; index += 1) {
    const upper = points[index] as ScalePoint;
    if (value > upper[from]) continue;
    const lower = points[index - 1] as ScalePoint;
    const fraction = (value - lower[from]) / (upper[from] - lower[from]);
    return lower[to] + fraction * (upper[to] - lower[to]);
  }
  return last[to];
}

// `points` increase in both dB and ratio; there is at least one.
export function createMeterScale(points: readonly ScalePoint[], ticks: readonly number[]): MeterScale {
  return {
    min: (points[0] as ScalePoint)[0],
    max: (points[points.length - 1] as ScalePoint)[0],
    ticks,
    dbToRatio: (db) => (db === -Infinity ? 0 : interpolate(points, db, 0, 1)),
    ratioToDb: (ratio) => interpolate(points, Math.min(1, Math.max(0, ratio)), 1, 0),
  };
}

const basePoints: readonly ScalePoint[] = [
  [-60, 0],
  [-50, 0.05],
  [-40, 0.125],
  [-30, 0.25],
  [-20, 0.5],
  [-10, 0.75],
  [0, 1],
];

// 0 dB at 85% of the meter, the rest left for `headroom` dB above it.
export function headroomPoints(headroom: number): ScalePoint[] {
  return [...basePoints.map(([db, ratio]): ScalePoint => [db, ratio * 0.85]), [headroom, 1]];
}

export const fullScale = createMeterScale(headroomPoints(12), [12, 6, 0, -3, -6, -9, -12, -18, -24, -30, -40, -60]);
export const gainScale = createMeterScale(headroomPoints(6), [6, 0, -6, -12, -24, -48]);

// Callers pass one reading per audio channel; missing ones are silent, extra ones are kept.
export function padReadings(readings: readonly number[] | null | undefined, count: number): number[] {
  const padded = readings ? [...readings] : [];
  while (padded.length < count) padded.push(0);
  return padded;
}
