// Zooming the beat editors by wheel, pinch and keys, and the zoom steps both editors take. UI thread only.
import { createEffect, untrack } from "solid-js";
import { horizontalZoom, initialPixelsPerBeat, wheelZoomFactor } from "./zoom_model";
import type { ScrollElement } from "./beat_viewport";

export type ZoomCallback = (factor: number, anchor: number) => void;

// Pinch events are not in the DOM's typings; only their scale is read.
interface GestureEventLike extends UIEvent {
  scale: number;
  clientX: number;
  clientY: number;
}

// Wheel zooming with Ctrl or Meta (Shift for vertical) and pinch zooming; the function returned detaches
// them. Listeners are not passive, since each prevents the page's own zoom. Plain wheels are left to the
// viewport.
export function zoomGestures(element: HTMLElement, horizontal: ZoomCallback, vertical: ZoomCallback): () => void {
  let lastScale = 1;
  const onWheel = (event: WheelEvent) => {
    if (!event.ctrlKey && !event.metaKey) return;
    event.preventDefault();
    const factor = wheelZoomFactor(event.deltaY);
    const box = element.getBoundingClientRect();
    if (event.shiftKey) vertical(factor, event.clientY - box.top);
    else horizontal(factor, event.clientX - box.left);
  };
  const onGestureStart = (event: Event) => {
    event.preventDefault();
    lastScale = 1;
  };
  const onGestureChange = (event: Event) => {
    event.preventDefault();
    const gesture = event as GestureEventLike;
    const box = element.getBoundingClientRect();
    horizontal(gesture.scale / lastScale, gesture.clientX - box.left);
    lastScale = gesture.scale;
  };
  const onGestureEnd = (event: Event) => event.preventDefault();
  const options: AddEventListenerOptions = { passive: false };
  element.addEventListener("wheel", onWheel, options);
  element.addEventListener("gesturestart", onGestureStart, options);
  element.addEventListener("gesturechange", onGestureChange, options);
  element.addEventListener("gestureend", onGestureEnd, options);
  return () => {
    element.removeEventListener("wheel", onWheel);
    element.removeEventListener("gesturestart", onGestureStart);
    element.removeEventListener("gesturechange", onGestureChange);
    element.removeEventListener("gestureend", onGestureEnd);
  };
}

export interface ZoomableAxis {
  pixelsPerBeat(): number;
  setPixelsPerBeat(value: number): void;
  scrollElement(): ScrollElement | undefined;
  // The viewport's range start (beats) and edge margin (px).
  start(): number;
  edgeMargin(): number;
}

// Zooms the beat axis by `factor`, keeping the beat under `anchor` (px from the scroll element's left) in
// place. Buttons and keys anchor at the header width plus half the viewport width; wheel and pinch at the
// pointer.
export function zoomHorizontally(axis: ZoomableAxis, factor: number, anchor: number, headerWidth: number): void {
  const element = axis.scrollElement();
  const zoomed = horizontalZoom(
    {
      pixelsPerBeat: axis.pixelsPerBeat(),
      scrollLeft: element?.scrollLeft ?? 0,
      start: axis.start(),
      edgeMargin: axis.edgeMargin(),
    },
    factor,
    anchor,
    headerWidth,
  );
  if (zoomed === undefined) return;
  axis.setPixelsPerBeat(zoomed.pixelsPerBeat);
  if (element) element.scrollLeft = zoomed.scrollLeft;
}

export interface InitialZoomOptions {
  viewportWidth(): number;
  start(): number;
  end(): number;
  setPixelsPerBeat(value: number): void;
}

// Once the viewport first has a width, fits the viewport's range into it; later sizes change nothing.
export function createInitialZoom(options: InitialZoomOptions): void {
  let done = false;
  createEffect(() => {
    if (done) return;
    const width = options.viewportWidth();
    if (!(width > 0)) return;
    done = true;
    untrack(() => options.setPixelsPerBeat(initialPixelsPerBeat(width, options.start(), options.end())));
  });
}
