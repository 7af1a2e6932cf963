// Meter ballistics: readings arrive a few times a second and the meter animates between them, the level
// falling at a fixed rate and the peak held for a while before it decays. Plain arithmetic per frame; the
// caller supplies the seconds since the previous frame.
import { floorDb } from "./meter_scale_model";

export const releaseDbPerSecond = 50;
export const peakHoldSeconds = 1.5;
export const peakDecayDbPerSecond = 15;
// Outputs move only beyond this (linear), so a steady meter makes no new lists and draws nothing.
export const outputThreshold = 0.0001;

// Amplitudes at or below the floor's are silence.
const floorAmplitude = 10 ** (floorDb / 20);

// A fall of `dbPerSecond` for `seconds`, as a factor on the amplitude.
const fallFactor = (dbPerSecond: number, seconds: number) => 10 ** ((-dbPerSecond * seconds) / 20);

// Every meter advances by the same seconds in a frame: the frame's factors are computed once.
let factorSeconds = Number.NaN;
let releaseFactor = 1;
let decayFactor = 1;

function frameFactors(seconds: number): void {
  if (seconds === factorSeconds) return;
  factorSeconds = seconds;
  releaseFactor = fallFactor(releaseDbPerSecond, seconds);
  decayFactor = fallFactor(peakDecayDbPerSecond, seconds);
}

export class MeterBallistics {
  // Per reading, as amplitudes: a fixed fall in dB is one factor for every reading, so a frame needs no
  // logarithm per reading. Empty until the first frame, which takes the readings as they are.
  private readonly level: number[] = [];
  private readonly peak: number[] = [];
  private readonly holdSeconds: number[] = [];

  advance(readings: readonly number[], seconds: number): void {
    const count = readings.length;
    if (this.level.length > count) {
      this.level.length = count;
      this.peak.length = count;
      this.holdSeconds.length = count;
    }
    frameFactors(seconds);
    const release = releaseFactor;
    const decay = decayFactor;
    for (let index = 0; index < count; index += 1) {
      const reading = readings[index] as number;
      // Not a number, infinite or under the floor: silence.
      const target = reading > floorAmplitude && reading < Infinity ? reading : 0;
      const level = this.level[index];
      this.level[index] =
        level === undefined || target >= level ? target : aboveFloor(Math.max(target, level * release));
      const peak = this.peak[index];
      const hold = this.holdSeconds[index] ?? 0;
      if (peak === undefined || target >= peak) {
        this.peak[index] = target;
        this.holdSeconds[index] = peakHoldSeconds;
      } else {
        // Only the part of the frame past the end of the hold decays the peak.
        const decaying = seconds - hold;
        const factor = decaying <= 0 ? 1 : hold <= 0 ? decay : fallFactor(peakDecayDbPerSecond, decaying);
        this.peak[index] = aboveFloor(Math.max(target, peak * factor));
        this.holdSeconds[index] = Math.max(0, hold - seconds);
      }
    }
  }

  // The current values, without a copy: they change with the next `advance`.
  get currentLevels(): readonly number[] {
    return this.level;
  }

  get currentPeaks(): readonly number[] {
    return this.peak;
  }

  levels(): number[] {
    return this.level.slice();
  }

  peaks(): number[] {
    return this.peak.slice();
  }
}

function aboveFloor(amplitude: number): number {
  return amplitude > floorAmplitude ? amplitude : 0;
}

// Whether `next` should replace the output `shown`: another count, or some value moved beyond the threshold.
export function outputMoved(shown: readonly number[], next: readonly number[]): boolean {
  if (shown.length !== next.length) return true;
  for (let index = 0; index < next.length; index += 1) {
    if (Math.abs((next[index] as number) - (shown[index] as number)) > outputThreshold) return true;
  }
  return false;
}
