// The bitcrusher's drawing: one cycle of a cosine as it enters, and the same cycle held at the crusher's rate,
// quantised to its bits and mixed with the dry wave, with the ghosts modulation can reach. Pure.
import { ghostCombinations, polylinePath, reachList, type ParamSetting } from "./device_view_model";

// The tone whose cycle is drawn: the rate is read against it.
export const toneHertz = 440;
// Points per cycle of the dry wave, and the finest a hold is divided.
export const cycleSegments = 400;

// The input level scales the wave; without a usable level, the full wave.
export function waveAmplitude(level: number | undefined, bypassed: boolean): number {
  if (level === undefined || level < 0.001 || bypassed) return 1;
  return Math.min(level, 1);
}

export function waveX(t: number): number {
  return 100 * t;
}

export function waveY(value: number): number {
  return (100 * (1.15 - value)) / 2.3;
}

// The nearest multiple of the step 2^(1 - bits), halves going to the even multiple.
export function quantise(value: number, bits: number): number {
  const step = 2 ** (1 - bits);
  const ratio = Math.abs(value) / step;
  const whole = Math.floor(ratio);
  const fraction = ratio - whole;
  const multiple = fraction > 0.5 || (fraction === 0.5 && whole % 2 === 1) ? whole + 1 : whole;
  return multiple === 0 ? 0 : Math.sign(value) * multiple * step;
}

const cosine = (amplitude: number, t: number) => amplitude * Math.cos(2 * Math.PI * t);

export function dryPath(amplitude: number): string {
  const xs: number[] = [];
  const ys: number[] = [];
  for (let index = 0; index <= cycleSegments; index += 1) {
    const t = index / cycleSegments;
    xs.push(waveX(t));
    ys.push(waveY(cosine(amplitude, t)));
  }
  return polylinePath(xs, ys);
}

export interface CrushSettings {
  bits: number;
  // Holds per second.
  rate: number;
  // Percent of the crushed signal.
  mix: number;
}

export interface Hold {
  from: number;
  to: number;
  value: number;
  // The points it is drawn through, as parts of the cycle and values.
  points: [number, number][];
}

// How many holds the cycle takes at a rate; none for a rate that holds nothing. The small margin keeps a rate
// of an exact multiple of the tone from gaining an empty last hold.
export function holdCount(rate: number): number {
  if (!(rate > 0) || !Number.isFinite(rate)) return 0;
  return Math.ceil(rate / toneHertz - 1e-9);
}

export function crushedHolds(amplitude: number, settings: CrushSettings): Hold[] {
  const count = holdCount(settings.rate);
  const length = toneHertz / settings.rate;
  const mix = settings.mix / 100;
  const holds: Hold[] = [];
  for (let hold = 0; hold < count; hold += 1) {
    const from = hold * length;
    const to = Math.min(1, (hold + 1) * length);
    const value = quantise(cosine(amplitude, from), settings.bits);
    const segments = Math.max(1, Math.ceil((to - from) * cycleSegments));
    const points: [number, number][] = [];
    for (let index = 0; index <= segments; index += 1) {
      const t = index === segments ? to : from + ((to - from) * index) / segments;
      points.push([t, cosine(amplitude, t) * (1 - mix) + value * mix]);
    }
    holds.push({ from, to, value, points });
  }
  return holds;
}

// All holds as one path; empty when the rate gives none.
export function crushedPath(amplitude: number, settings: CrushSettings): string {
  const xs: number[] = [];
  const ys: number[] = [];
  for (const hold of crushedHolds(amplitude, settings)) {
    for (const [t, value] of hold.points) {
      xs.push(waveX(t));
      ys.push(waveY(value));
    }
  }
  return polylinePath(xs, ys);
}

export interface BitcrusherSettings {
  bits: ParamSetting;
  rate: ParamSetting;
  mix: ParamSetting;
}

export interface BitcrusherDrawing {
  dry: string;
  // Absent while a parameter is driven or the rate holds nothing.
  line?: string;
  ghosts: string[];
}

const order = ["bits", "rate", "mix"] as const;

export function bitcrusherDrawing(amplitude: number, settings: BitcrusherSettings): BitcrusherDrawing {
  const combinations = ghostCombinations(
    order.map((key) => reachList(settings[key])),
    order.map((key) => settings[key].value),
  );
  const ghosts = combinations
    .map(([bits, rate, mix]) =>
      crushedPath(amplitude, { bits: bits as number, rate: rate as number, mix: mix as number }),
    )
    .filter((ghost) => ghost !== "");
  const drawing: BitcrusherDrawing = { dry: dryPath(amplitude), ghosts };
  const [bits, rate, mix] = order.map((key) => settings[key].value);
  if (bits === undefined || rate === undefined || mix === undefined) return drawing;
  const line = crushedPath(amplitude, { bits, rate, mix });
  return line === "" ? drawing : { ...drawing, line };
}
