// Phased pointer drags for the editors' handles: a press, its moves and its release become reports of the
// movement since the press. What a drag changes is the caller's. UI thread only.

export enum DragPhase {
  Start = 0,
  Dragging = 1,
  End = 2,
}

export interface DragReport {
  // CSS pixels since the press, from the events' client coordinates.
  deltaX: number;
  deltaY: number;
  phase: DragPhase;
  event: PointerEvent;
}

export type DragReceiver = (report: DragReport) => void;

// Starts a drag from a `pointerdown` on `element`. The function returned stops it without an `End` report.
export function trackPointerDrag(event: PointerEvent, element: Element, report: DragReceiver): () => void {
  if (event.cancelable) event.preventDefault();
  const pointer = event.pointerId;
  const originX = event.clientX;
  const originY = event.clientY;
  const send = (source: PointerEvent, phase: DragPhase) =>
    report({ deltaX: source.clientX - originX, deltaY: source.clientY - originY, phase, event: source });

  let stopped = false;
  const onMove = (moved: PointerEvent) => {
    if (moved.pointerId === pointer) send(moved, DragPhase.Dragging);
  };
  const onEnd = (ended: PointerEvent) => {
    if (ended.pointerId !== pointer) return;
    try {
      send(ended, DragPhase.End);
    } finally {
      stop();
    }
  };
  const stop = () => {
    if (stopped) return;
    stopped = true;
    element.removeEventListener("pointermove", onMove as EventListener);
    element.removeEventListener("pointerup", onEnd as EventListener);
    element.removeEventListener("pointercancel", onEnd as EventListener);
    // Releasing a capture the element does not hold does nothing; a pointer already gone throws.
    try {
      element.releasePointerCapture(pointer);
    } catch {
      // Nothing is held.
    }
  };

  element.addEventListener("pointermove", onMove as EventListener);
  element.addEventListener("pointerup", onEnd as EventListener);
  element.addEventListener("pointercancel", onEnd as EventListener);
  // A pointer that is already gone (or a synthetic event) cannot be captured; the drag still runs.
  try {
    element.setPointerCapture(pointer);
  } catch {
    // Nothing to capture.
  }
  send(event, DragPhase.Start);
  return stop;
}

// Starts a drag for every press on `element`; a press while a drag is tracked stops that one first. The
// function returned removes the listener and stops a tracked drag, neither with an `End` report.
export function onPointerDrag(element: Element, report: DragReceiver): () => void {
  let stopTracked: (() => void) | undefined;
  const onDown = (event: PointerEvent) => {
    stopTracked?.();
    stopTracked = undefined;
    const stop = trackPointerDrag(event, element, (drag) => {
      if (drag.phase === DragPhase.End && stopTracked === stop) stopTracked = undefined;
      report(drag);
    });
    stopTracked = stop;
  };
  element.addEventListener("pointerdown", onDown as EventListener);
  return () => {
    element.removeEventListener("pointerdown", onDown as EventListener);
    stopTracked?.();
    stopTracked = undefined;
  };
}
