// Meter ballistics: readings arrive a few times a second and the meter animates between them, the level
// falling at a fixed rate and the peak held for a while before it decays. Plain arithmetic per frame; the
// caller supplies the seconds since the previous frame.
import { amplitudeToDb, dbToAmplitude, floorDb } from "./meter_scale_model";

export const releaseDbPerSecond = 50;
export const peakHoldSeconds = 1.5;
export const peakDecayDbPerSecond = 15;
// Outputs move only beyond this (linear), so a steady meter makes no new lists and draws nothing.
export const outputThreshold = 0.0001;

export class MeterBallistics {
  // Per reading, in dB; empty until the first frame, which takes the readings as they are.
  private readonly levelDb: number[] = [];
  private readonly peakDb: number[] = [];
  private readonly holdSeconds: number[] = [];

  advance(readings: readonly number[], seconds: number): void {
    const count = readings.length;
    this.levelDb.length = Math.min(this.levelDb.length, count);
    this.peakDb.length = Math.min(this.peakDb.length, count);
    this.holdSeconds.length = Math.min(this.holdSeconds.length, count);
    for (let index = 0; index < count; index += 1) {
      const reading = readings[index] as number;
      const target = Math.max(floorDb, Number.isFinite(reading) ? amplitudeToDb(reading) : floorDb);
      const level = this.levelDb[index];
      this.levelDb[index] =
        level === undefined || target >= level ? target : Math.max(target, level - releaseDbPerSecond * seconds);
      const peak = this.peakDb[index];
      const hold = this.holdSeconds[index] ?? 0;
      if (peak === undefined || target >= peak) {
        this.peakDb[index] = target;
        this.holdSeconds[index] = peakHoldSeconds;
      } else {
        // Only the part of the frame past the end of the hold decays the peak.
        const decaying = Math.max(0, seconds - hold);
        this.peakDb[index] = Math.max(target, peak - peakDecayDbPerSecond * decaying);
        this.holdSeconds[index] = Math.max(0, hold - seconds);
      }
    }
  }

  levels(): number[] {
    return this.levelDb.map(dbToAmplitude);
  }

  peaks(): number[] {
    return this.peakDb.map(dbToAmplitude);
  }
}

// Whether `next` should replace the output `shown`: another count, or some value moved beyond the threshold.
export function outputMoved(shown: readonly number[], next: readonly number[]): boolean {
  if (shown.length !== next.length) return true;
  for (let index = 0; index < next.length; index += 1) {
    if (Math.abs((next[index] as number) - (shown[index] as number)) > outputThreshold) return true;
  }
  return false;
}
