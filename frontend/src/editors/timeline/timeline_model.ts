// The timeline editor's geometry: its fixed sizes, where an item is drawn in its lane, the shaded parts
// outside the body and what the lanes show while they are empty. Pure.

export const headerWidth = 148;
export const rulerHeight = 30;
export const rangeHeight = 16;
export const laneHeight = 80;
export const edgeMargin = 16;
export const narrowestItem = 30;

// Beats by which a shown window may differ from its box and still count as uncut.
const cutTolerance = 1e-9;

// Beats: the whole drawn extent of an item, and the part of it shown after its neighbours are trimmed.
export interface BeatSpan {
  from: number;
  to: number;
}

export interface ItemGeometry {
  // Px in the lane.
  left: number;
  width: number;
  cutStart: boolean;
  cutEnd: boolean;
  // Narrower than an item is drawn, so widened and padded.
  padded: boolean;
  // How much of the box lies left of the item (px), which the thumbnail's name is indented by.
  itemCut: number;
  // The box relative to the item (px).
  boxLeft: number;
  boxWidth: number;
}

// A cut side loses a pixel, so that items trimmed against each other keep a gap between them.
export function itemGeometry(box: BeatSpan, shown: BeatSpan, beatToX: (beat: number) => number): ItemGeometry {
  const cutStart = shown.from - box.from > cutTolerance;
  const cutEnd = box.to - shown.to > cutTolerance;
  const left = beatToX(shown.from) + (cutStart ? 1 : 0);
  const right = beatToX(shown.to) - (cutEnd ? 1 : 0);
  const boxFrom = beatToX(box.from);
  return {
    left,
    width: Math.max(right - left, narrowestItem),
    cutStart,
    cutEnd,
    padded: right - left < narrowestItem,
    itemCut: left - boxFrom,
    boxLeft: boxFrom - left,
    boxWidth: beatToX(box.to) - boxFrom,
  };
}

export interface Span {
  left: number;
  width: number;
}

// What lies outside the body, shaded: from the lane's left edge to the body's start and from the body's end
// to the lane's right edge. Items past the body lie on the shading.
export function outsideRegions(
  bodyStart: number,
  bodyLength: number,
  beatToX: (beat: number) => number,
  contentWidth: number,
): Span[] {
  const start = beatToX(bodyStart);
  const end = beatToX(bodyLength);
  return [
    { left: 0, width: Math.max(0, start) },
    { left: end, width: Math.max(0, contentWidth - end) },
  ];
}

// The hint for adding clips stands in the first lane while no lane holds an item.
export function hintLane(lanes: readonly { items: readonly unknown[] }[]): number | undefined {
  return lanes.length > 0 && lanes.every((lane) => lane.items.length === 0) ? 0 : undefined;
}

// Playhead x positions in a lane, without those past the content's right edge.
export function playheadXs(beats: readonly number[], beatToX: (beat: number) => number, contentWidth: number): number[] {
  return beats.map(beatToX).filter((x) => x <= contentWidth);
}
