// Zoom arithmetic of the beat editors: key steps, the horizontal zoom that keeps the beat under its anchor,
// and the first zoom that fits the initial range.

export const minimumPixelsPerBeat = 4;
export const maximumPixelsPerBeat = 400;
const keyZoomFactor = 1.25;
const wheelZoomRate = 0.002;
// Room left at the right of the initial range.
const initialZoomSlack = 32;

export interface ZoomKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export interface ZoomRequest {
  factor: number;
  vertical: boolean;
}

export function zoomKeyStep(event: ZoomKey): ZoomRequest | undefined {
  if (!event.ctrlKey && !event.metaKey) return undefined;
  if (event.key === "=" || event.key === "+") return { factor: keyZoomFactor, vertical: event.shiftKey };
  if (event.key === "-" || event.key === "_") return { factor: 1 / keyZoomFactor, vertical: event.shiftKey };
  return undefined;
}

export function wheelZoomFactor(deltaY: number): number {
  return Math.exp(-deltaY * wheelZoomRate);
}

export interface HorizontalView {
  pixelsPerBeat: number;
  scrollLeft: number;
  // The viewport's range start and edge margin: what maps beats to content x.
  start: number;
  edgeMargin: number;
}

export interface HorizontalZoom {
  pixelsPerBeat: number;
  scrollLeft: number;
}

// The anchor is in px from the scroll element's left, the header column included.
export function horizontalZoom(
  view: HorizontalView,
  factor: number,
  anchor: number,
  headerWidth: number,
): HorizontalZoom | undefined {
  if (!(view.pixelsPerBeat > 0)) return undefined;
  const beat = view.start + (view.scrollLeft + anchor - headerWidth - view.edgeMargin) / view.pixelsPerBeat;
  const pixelsPerBeat = Math.min(
    maximumPixelsPerBeat,
    Math.max(minimumPixelsPerBeat, view.pixelsPerBeat * factor),
  );
  const x = (beat - view.start) * pixelsPerBeat + view.edgeMargin;
  return { pixelsPerBeat, scrollLeft: Math.max(0, x - anchor + headerWidth) };
}

export function initialPixelsPerBeat(viewportWidth: number, start: number, end: number): number {
  return Math.max(0, (viewportWidth - initialZoomSlack) / (end - start));
}
