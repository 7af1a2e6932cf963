// The notes roll's geometry: keys, rows, note boxes, the clip's extent on the beat axis, the first vertical
// position and the vertical zoom. Pure.

export const pitchCount = 128;
export const highestPitch = 127;
export const initialRowHeight = 13;
export const minimumRowHeight = 4;
export const maximumRowHeight = 48;
export const gutterWidth = 46;
export const rulerHeight = 30;
export const laneHeight = 16;
// Ruler and range lane above the grid.
export const headerHeight = rulerHeight + laneHeight;
export const velocityLaneHeight = 64;
export const edgeMargin = 16;
export const emptyRollPitch = 64;
const firstShowMargin = 3;
const narrowestNote = 3;
const velocityBarScale = 58;
const velocityBarBase = 3;

const blackPitchClasses = new Set([1, 3, 6, 8, 10]);

export function isBlackPitch(pitch: number): boolean {
  return blackPitchClasses.has(((pitch % 12) + 12) % 12);
}

// C keys carry their octave ("C4" for pitch 60); the others none.
export function keyLabel(pitch: number): string {
  return ((pitch % 12) + 12) % 12 === 0 ? `C${Math.floor(pitch / 12) - 1}` : "";
}

export interface KeyEntry {
  pitch: number;
  black: boolean;
  label: string;
}

// From the top row (pitch 127) down.
export const keyTable: readonly KeyEntry[] = Array.from({ length: pitchCount }, (_, row) => {
  const pitch = highestPitch - row;
  return { pitch, black: isBlackPitch(pitch), label: keyLabel(pitch) };
});

export function pitchToY(pitch: number, rowHeight: number): number {
  return (highestPitch - Math.round(pitch)) * rowHeight;
}

export function yToPitch(y: number, rowHeight: number): number {
  return highestPitch - Math.floor(y / rowHeight);
}

export interface Axis {
  beatToX(beat: number): number;
  pixelsPerBeat: number;
}

export interface NoteShape {
  start_beats: number;
  length_beats: number;
  pitch: number;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function noteBox(note: NoteShape, axis: Axis, rowHeight: number): Box {
  return {
    left: axis.beatToX(note.start_beats),
    top: pitchToY(note.pitch, rowHeight) + 1,
    width: Math.max(narrowestNote, note.length_beats * axis.pixelsPerBeat - 1),
    height: rowHeight - 2,
  };
}

export function velocityBarHeight(velocity: number): number {
  return velocity * velocityBarScale + velocityBarBase;
}

// The clip's boundaries in beats, each 0 when the model has none.
export interface Extent {
  headStart: number;
  bodyStart: number;
  tailStart: number;
  tailEnd: number;
}

export interface Span {
  left: number;
  width: number;
}

// What lies beyond the clip's whole extent, from the content's left edge and up to its right edge.
export function outsideRegions(extent: Extent, beatToX: (beat: number) => number, contentWidth: number): Span[] {
  const head = beatToX(extent.headStart);
  const tail = beatToX(extent.tailEnd);
  return [
    { left: 0, width: Math.max(0, head) },
    { left: tail, width: Math.max(0, contentWidth - tail) },
  ];
}

// The x of each boundary line: the body's end and the clip's end always, the body's start while a head lies
// before it, and the head's start while it lies before beat 0.
export function boundaryLines(extent: Extent, beatToX: (beat: number) => number): number[] {
  const lines = [beatToX(extent.tailStart), beatToX(extent.tailEnd) - 1];
  if (extent.bodyStart > extent.headStart) lines.push(beatToX(extent.bodyStart));
  if (extent.headStart < 0) lines.push(beatToX(extent.headStart));
  return lines;
}

// Above this many notes the roll draws only the notes in or near the view.
export const windowedAbove = 2000;
// The window reaches a row and a few pixels beyond the view, for what a note or bar just outside draws inside
// it (a selected note's outline, the narrowest box, a bar's handle and shadow), then grows to whole blocks of
// rows and of a quarter of the visible width, so that a small scroll keeps the same elements.
const windowRowMargin = 1;
const windowPixelMargin = 8;
const windowRowBlock = 2;
const windowWidthBlocks = 4;

// The pitches and beats whose notes get elements.
export interface NoteWindow {
  lowPitch: number;
  highPitch: number;
  startBeat: number;
  endBeat: number;
}

// `scrolled`: the scroll element's offsets, so the grid's visible top and left; `xToBeat` takes grid x.
export function windowAround(
  scrolled: { left: number; top: number },
  visibleWidth: number,
  visibleHeight: number,
  rowHeight: number,
  xToBeat: (x: number) => number,
): NoteWindow | undefined {
  if (!(visibleWidth > 0 && visibleHeight > 0 && rowHeight > 0)) return undefined;
  const firstRow = Math.floor((scrolled.top / rowHeight - windowRowMargin) / windowRowBlock) * windowRowBlock;
  const lastRow =
    Math.ceil(((scrolled.top + visibleHeight) / rowHeight + windowRowMargin) / windowRowBlock) * windowRowBlock;
  const block = visibleWidth / windowWidthBlocks;
  const left = Math.floor((scrolled.left - windowPixelMargin) / block) * block;
  const right = Math.ceil((scrolled.left + visibleWidth + windowPixelMargin) / block) * block;
  return {
    lowPitch: highestPitch - lastRow,
    highPitch: highestPitch - firstRow,
    startBeat: xToBeat(left),
    endBeat: xToBeat(right),
  };
}

export function sameWindow(a: NoteWindow | undefined, b: NoteWindow | undefined): boolean {
  return (
    a === b ||
    (a !== undefined &&
      b !== undefined &&
      a.lowPitch === b.lowPitch &&
      a.highPitch === b.highPitch &&
      a.startBeat === b.startBeat &&
      a.endBeat === b.endBeat)
  );
}

export function noteInBeats(note: NoteShape, window: NoteWindow): boolean {
  return note.start_beats <= window.endBeat && note.start_beats + Math.max(0, note.length_beats) >= window.startBeat;
}

export function noteInWindow(note: NoteShape, window: NoteWindow): boolean {
  return note.pitch >= window.lowPitch && note.pitch <= window.highPitch && noteInBeats(note, window);
}

// The scrollTop that first shows the notes with a few rows around them (pitch 64 for none), centred in the
// visible rows and slid into the pitch range.
export function initialScrollTop(pitches: readonly number[], visibleHeight: number, rowHeight: number): number {
  let lo = emptyRollPitch;
  let hi = emptyRollPitch;
  if (pitches.length > 0) {
    lo = Math.floor(Math.min(...pitches)) - firstShowMargin;
    hi = Math.ceil(Math.max(...pitches)) + firstShowMargin;
  }
  const rows = Math.floor(visibleHeight / rowHeight);
  const extra = rows - (hi - lo + 1);
  if (extra > 0) {
    lo -= Math.floor(extra / 2);
    hi += Math.ceil(extra / 2);
  }
  if (lo < 0) {
    hi = Math.min(highestPitch, hi - lo);
    lo = 0;
  }
  if (hi > highestPitch) {
    lo = Math.max(0, lo - (hi - highestPitch));
    hi = highestPitch;
  }
  return (highestPitch - hi) * rowHeight;
}

export interface VerticalView {
  rowHeight: number;
  scrollTop: number;
}

// Keeps the pitch under `anchor` (px from the scroll element's top, the header included) in place.
export function verticalZoom(view: VerticalView, factor: number, anchor: number): VerticalView | undefined {
  if (!(view.rowHeight > 0)) return undefined;
  const pitch = yToPitch(view.scrollTop + anchor - headerHeight, view.rowHeight);
  const rowHeight = Math.min(maximumRowHeight, Math.max(minimumRowHeight, view.rowHeight * factor));
  return { rowHeight, scrollTop: Math.max(0, pitchToY(pitch, rowHeight) - anchor + headerHeight) };
}
