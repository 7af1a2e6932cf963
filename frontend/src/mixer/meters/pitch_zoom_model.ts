// The pitch window shared by the note meters of one view: it widens at once to show every recently seen
// pitch and, once the notes leave room for a while, narrows smoothly. Plain arithmetic; the caller supplies
// the time.

export interface PitchWindow {
  low: number;
  high: number;
}

export const pitchLimit = 128;
export const octave = 12;
export const smallestSpan = 24;
export const pitchMargin = 2;
export const forgetSeconds = 3;
export const narrowingWaitSeconds = 4;
// Fraction of the remaining gap closed per second while narrowing.
export const narrowingSpeed = 4;
// Closer than this, a narrowing end lands on its target.
export const narrowingSnap = 0.01;
export const startWindow: PitchWindow = { low: 48, high: 72 };

// Whole octaves around the pitches with a margin, grown an octave at a time, alternately up and down, to
// the smallest span; an end at the pitch range's limit passes its growth to the other end.
export function neededWindow(lowest: number, highest: number): PitchWindow {
  let low = Math.max(0, Math.floor((lowest - pitchMargin) / octave) * octave);
  let high = Math.min(pitchLimit, Math.ceil((highest + 1 + pitchMargin) / octave) * octave);
  let up = true;
  while (high - low < smallestSpan) {
    if ((up && high < pitchLimit) || low === 0) high = Math.min(pitchLimit, high + octave);
    else low = Math.max(0, low - octave);
    up = !up;
  }
  return { low, high };
}

function approach(shown: number, target: number, fraction: number): number {
  const next = shown + (target - shown) * fraction;
  return Math.abs(target - next) < narrowingSnap ? target : next;
}

export class PitchZoomModel {
  private readonly lastSeen = new Map<number, number>();
  private target: PitchWindow = { ...startWindow };
  private shown: PitchWindow = { ...startWindow };
  private narrowingSince: number | undefined;

  window(): PitchWindow {
    return this.shown;
  }

  targetWindow(): PitchWindow {
    return this.target;
  }

  // One frame at `time` seconds, `seconds` after the previous one, with the pitches sounding now.
  advance(time: number, seconds: number, pitches: Iterable<number>): PitchWindow {
    for (const pitch of pitches) this.lastSeen.set(pitch, time);
    let lowest = Infinity;
    let highest = -Infinity;
    for (const [pitch, seen] of this.lastSeen) {
      if (time - seen > forgetSeconds) {
        this.lastSeen.delete(pitch);
        continue;
      }
      lowest = Math.min(lowest, pitch);
      highest = Math.max(highest, pitch);
    }
    if (this.lastSeen.size > 0) this.retarget(time, neededWindow(lowest, highest));
    this.follow(seconds);
    return this.shown;
  }

  private retarget(time: number, needed: PitchWindow): void {
    const target = this.target;
    if (target.low <= needed.low && target.high >= needed.high) {
      if (target.low === needed.low && target.high === needed.high) {
        this.narrowingSince = undefined;
        return;
      }
      this.narrowingSince ??= time;
      if (time - this.narrowingSince >= narrowingWaitSeconds) {
        this.target = needed;
        this.narrowingSince = undefined;
      }
      return;
    }
    this.target = { low: Math.min(target.low, needed.low), high: Math.max(target.high, needed.high) };
    this.narrowingSince = undefined;
  }

  private follow(seconds: number): void {
    const { low, high } = this.shown;
    const fraction = Math.min(1, narrowingSpeed * seconds);
    const nextLow = this.target.low <= low ? this.target.low : approach(low, this.target.low, fraction);
    const nextHigh = this.target.high >= high ? this.target.high : approach(high, this.target.high, fraction);
    if (nextLow !== low || nextHigh !== high) this.shown = { low: nextLow, high: nextHigh };
  }
}
