// One pointer drag at a time per widget: the pointer is captured on the element pressed, and only that
// pointer's events reach the drag's handlers. A drag is cancelled when its pointer is cancelled or loses
// capture, when the widget stops being editable and when it goes away.
import { createEffect, createSignal, on, onCleanup } from "solid-js";

export interface PointerDragHandlers {
  move(event: PointerEvent): void;
  release(event: PointerEvent): void;
  cancel(): void;
  end(): void;
}

export const dragBusyText = "A drag started while another owns the widget; check `busy` first";

export function usePointerDrag(editable: () => boolean) {
  const [active, setActive] = createSignal(false);
  let stop: (() => void) | undefined;
  let running: PointerDragHandlers | undefined;

  const finish = (): PointerDragHandlers | undefined => {
    stop?.();
    stop = undefined;
    const handlers = running;
    running = undefined;
    setActive(false);
    return handlers;
  };

  const cancel = () => {
    const handlers = finish();
    if (!handlers) return;
    handlers.cancel();
    handlers.end();
  };

  const start = (event: PointerEvent, handlers: PointerDragHandlers) => {
    if (running) throw new Error(dragBusyText);
    const element = event.currentTarget instanceof Element ? event.currentTarget : undefined;
    const pointer = event.pointerId;
    running = handlers;
    setActive(true);
    const mine = (handler: (event: PointerEvent) => void) => (event: PointerEvent) => {
      if (event.pointerId === pointer) handler(event);
    };
    const onMove = mine((moved) => handlers.move(moved));
    const onUp = mine((up) => {
      finish();
      handlers.release(up);
      handlers.end();
    });
    const onCancel = mine(() => cancel());
    const target: EventTarget = element ?? window;
    target.addEventListener("pointermove", onMove as EventListener);
    target.addEventListener("pointerup", onUp as EventListener);
    target.addEventListener("pointercancel", onCancel as EventListener);
    target.addEventListener("lostpointercapture", onCancel as EventListener);
    stop = () => {
      target.removeEventListener("pointermove", onMove as EventListener);
      target.removeEventListener("pointerup", onUp as EventListener);
      target.removeEventListener("pointercancel", onCancel as EventListener);
      target.removeEventListener("lostpointercapture", onCancel as EventListener);
    };
    // A pointer that is already gone (or a synthetic event) cannot be captured; the drag still runs.
    try {
      element?.setPointerCapture(pointer);
    } catch {
      // Nothing to capture.
    }
  };

  const busy = (event: Event): boolean => {
    if (!running) return false;
    event.preventDefault();
    return true;
  };

  createEffect(
    on(editable, (now) => {
      if (!now) cancel();
    }),
  );
  onCleanup(cancel);

  return { active, busy, start, cancel };
}
