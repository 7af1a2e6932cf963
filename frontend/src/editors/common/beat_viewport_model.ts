// The beat viewport's range and mapping: the range covers the body, what has been reached and what the user
// scrolled into, and always reaches the right edge of what is visible.

export interface BeatRange {
  start: number;
  end: number;
}

export const initialExtension: BeatRange = { start: -4, end: -Infinity };

const beatsPerBar = 4;
// Room after the body's end, in beats.
const bodyTail = 8;

// Whole bars, never later than beat -4.
export function rangeStart(reached: BeatRange, extension: BeatRange): number {
  return Math.min(-4, extension.start, Math.floor(reached.start / beatsPerBar) * beatsPerBar);
}

export interface RangeEndInput {
  start: number;
  bodyEnd: number;
  reached: BeatRange;
  extension: BeatRange;
  pixelsPerBeat: number;
  scrollLeft: number;
  viewportWidth: number;
  edgeMargin: number;
}

export function rangeEnd(input: RangeEndInput): number {
  const base = Math.max(
    input.bodyEnd + bodyTail,
    Math.ceil(input.reached.end / beatsPerBar) * beatsPerBar + beatsPerBar,
    input.extension.end,
  );
  if (!(input.pixelsPerBeat > 0)) return base;
  const visibleEnd =
    input.start + (input.scrollLeft + input.viewportWidth - 2 * input.edgeMargin) / input.pixelsPerBeat;
  return Math.max(base, visibleEnd);
}

export function contentWidth(start: number, end: number, pixelsPerBeat: number, edgeMargin: number): number {
  return (end - start) * pixelsPerBeat + 2 * edgeMargin;
}

export interface WheelScroll {
  scrollLeft: number;
  scrollWidth: number;
  clientWidth: number;
}

export interface WheelOvershoot {
  // The new extension, or undefined when the target stays within the content.
  extension: BeatRange | undefined;
  scrollLeft: number;
}

// Where a sideways wheel turn goes: past either end of the content the range grows by the overshoot.
export function wheelOvershoot(
  scroll: WheelScroll,
  deltaX: number,
  start: number,
  extension: BeatRange,
  pixelsPerBeat: number,
  viewportWidth: number,
  edgeMargin: number,
): WheelOvershoot {
  const target = scroll.scrollLeft + deltaX;
  let grown: BeatRange | undefined;
  if (target < 0) grown = { start: start + target / pixelsPerBeat, end: extension.end };
  else if (target > scroll.scrollWidth - scroll.clientWidth) {
    grown = { start: extension.start, end: start + (target + viewportWidth - 2 * edgeMargin) / pixelsPerBeat };
  }
  return { extension: grown, scrollLeft: Math.max(0, target) };
}
