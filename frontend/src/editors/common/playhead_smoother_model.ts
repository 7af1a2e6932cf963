// Turns sparse playhead readings into positions that glide at the frame rate: each reading is extrapolated
// at its rate, a small disagreement with what is shown is blended in over a few frames, and a real jump (a
// loop, a retrigger, a seek) is taken at once. Plain arithmetic; the caller supplies the time.
import type { KeyedPlayhead } from "../../stores/process/selectors";

// How fast a correction fades, and when it counts as gone (eight time constants: under 0.04 % is left).
export const correctionTimeConstant = 80 / 3;
export const correctionLifetime = 8 * correctionTimeConstant;
// A cursor whose readings stop arriving runs on this far past the last one and then halts.
export const extrapolationHorizon = 250;
// A disagreement beyond this many times what the playhead could travel between readings is a jump.
export const jumpFactor = 2;

export interface ClampRange {
  start: number;
  end: number;
}

export function playheadClamp(
  start: number | null | undefined,
  end: number | null | undefined,
): ClampRange | undefined {
  if (start === null || start === undefined || end === null || end === undefined) return undefined;
  return { start, end };
}

interface Track {
  position: number;
  rate: number;
  audibleAt: number;
  correction: number;
  correctedAt: number;
  // Seconds between the last two readings.
  interval: number | undefined;
  // The `advance` that last saw the key, so that keys gone missing are found without a set per call.
  seen: number;
}

function predict(position: number, rate: number, audibleAt: number, time: number): number {
  return position + (rate * (time - audibleAt)) / 1000;
}

function heading(track: Track, time: number): number {
  const predicted = predict(
    track.position,
    track.rate,
    track.audibleAt,
    Math.min(time, track.audibleAt + extrapolationHorizon),
  );
  const elapsed = time - track.correctedAt;
  if (track.correction === 0 || elapsed >= correctionLifetime) return predicted;
  return predicted + track.correction * Math.exp(-elapsed / correctionTimeConstant);
}

export class PlayheadSmoother {
  private readonly tracks = new Map<string, Track>();
  private generation = 0;

  // One smoothed position per reading, in their order; tracks of keys missing from `readings` are forgotten.
  advance(readings: readonly KeyedPlayhead[], now: number, clamp?: ClampRange): number[] {
    const generation = ++this.generation;
    const positions = new Array<number>(readings.length);
    for (let index = 0; index < readings.length; index += 1) {
      const reading = readings[index] as KeyedPlayhead;
      let track = this.tracks.get(reading.key);
      if (track === undefined) {
        track = {
          position: reading.position,
          rate: reading.rate,
          audibleAt: reading.audibleAt,
          correction: 0,
          correctedAt: now,
          interval: undefined,
          seen: generation,
        };
        this.tracks.set(reading.key, track);
      } else if (
        track.position !== reading.position ||
        track.rate !== reading.rate ||
        track.audibleAt !== reading.audibleAt
      ) {
        this.retarget(track, reading, now);
      }
      track.seen = generation;
      let position = heading(track, now);
      if (clamp !== undefined) position = Math.min(Math.max(position, clamp.start), clamp.end);
      positions[index] = position;
    }
    if (this.tracks.size > readings.length) {
      for (const [key, track] of this.tracks) if (track.seen !== generation) this.tracks.delete(key);
    }
    return positions;
  }

  // Whether any shown position is still changing at `now`.
  moving(now: number): boolean {
    for (const track of this.tracks.values()) {
      if (track.rate !== 0 && now < track.audibleAt + extrapolationHorizon) return true;
      if (track.correction !== 0 && now - track.correctedAt < correctionLifetime) return true;
    }
    return false;
  }

  private retarget(track: Track, reading: KeyedPlayhead, now: number): void {
    const shown = heading(track, now);
    const target = predict(reading.position, reading.rate, reading.audibleAt, now);
    const gap = Math.abs(reading.audibleAt - track.audibleAt) / 1000;
    const window = track.interval === undefined ? gap : Math.min(gap, track.interval);
    const speed = Math.max(Math.abs(track.rate), Math.abs(reading.rate));
    const jump = Math.abs(shown - target) > jumpFactor * window * speed;
    track.position = reading.position;
    track.rate = reading.rate;
    track.audibleAt = reading.audibleAt;
    track.interval = gap;
    track.correction = jump ? 0 : shown - target;
    track.correctedAt = now;
  }
}
