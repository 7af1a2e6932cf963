// One rubber-band gesture: a drag over empty space selects what its rectangle touches, with Shift added to
// the selection held at the press; a click without Shift clears the selection. UI thread only.
import { hasMoved, marqueeRect, type Rect } from "./marquee_model";
import { DragPhase, trackPointerDrag } from "./pointer_drag";

export interface MarqueeCallbacks<Id> {
  selected(): Iterable<Id>;
  setSelected(ids: Set<Id>): void;
  // The ids whose items the rectangle (in the element's px) touches.
  hits(rect: Rect): Iterable<Id>;
  show(rect: Rect | undefined): void;
}

// Runs from a `pointerdown` on `element`; the function returned cancels the gesture, leaving the selection
// as it stands.
export function marqueeSelect<Id>(event: PointerEvent, element: Element, callbacks: MarqueeCallbacks<Id>): () => void {
  const box = element.getBoundingClientRect();
  const originX = event.clientX - box.left;
  const originY = event.clientY - box.top;
  const additive = event.shiftKey;
  const base = additive ? new Set(callbacks.selected()) : new Set<Id>();
  let moved = false;

  const stop = trackPointerDrag(event, element, (drag) => {
    if (drag.phase === DragPhase.Start) return;
    if (drag.phase === DragPhase.End) {
      callbacks.show(undefined);
      if (!moved && !additive && drag.event.type !== "pointercancel") callbacks.setSelected(new Set());
      return;
    }
    if (!moved && hasMoved(drag.deltaX, drag.deltaY)) moved = true;
    if (!moved) return;
    const rect = marqueeRect(originX, originY, drag.deltaX, drag.deltaY);
    callbacks.show(rect);
    const next = new Set(base);
    for (const id of callbacks.hits(rect)) next.add(id);
    callbacks.setSelected(next);
  });

  return () => {
    stop();
    callbacks.show(undefined);
  };
}
