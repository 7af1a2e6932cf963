// Drag-to-reorder for a vertical or horizontal list whose items carry `data-list-drop-item`. Item geometry is
// read at every move, scroll and drop, so lists that re-render or scroll during a drag stay right.
import { createSignal, onCleanup } from "solid-js";
import { type Axis, type Box, reorderTarget, startsDrag } from "./list_reorder_model";

interface Gesture {
  from: number;
  start: { x: number; y: number };
  dragging: boolean;
  cancelled: boolean;
}

export function useListReorder(
  container: () => HTMLElement | undefined,
  axis: Axis,
  move: (from: number, to: number) => unknown,
) {
  const [dragging, setDragging] = createSignal<number>();
  const [line, setLine] = createSignal<Box>();
  let gesture: Gesture | undefined;
  let pointer = { x: 0, y: 0 };
  let dragJustEnded = false;

  const target = () => {
    const element = container();
    if (!gesture || !element) return undefined;
    const items = [...element.querySelectorAll("[data-list-drop-item]")].map((item) => item.getBoundingClientRect());
    return reorderTarget(items, axis, pointer, gesture.from);
  };
  const showLine = () => setLine(target()?.line);

  const onPointerMove = (event: PointerEvent) => {
    if (!gesture) return;
    // The button went up where we could not see it (outside the window).
    if ((event.buttons & 1) === 0) {
      end();
      return;
    }
    if (gesture.cancelled) return;
    const at = { x: event.clientX, y: event.clientY };
    if (!gesture.dragging) {
      if (!startsDrag(gesture.start, at)) return;
      gesture.dragging = true;
      setDragging(gesture.from);
    }
    pointer = at;
    showLine();
  };
  const onPointerUp = () => {
    if (!gesture) return;
    if (gesture.dragging) {
      if (!gesture.cancelled) {
        const drop = target();
        if (drop) {
          try {
            const result = move(gesture.from, drop.to);
            if (result instanceof Promise) result.catch((error: unknown) => console.error(error));
          } catch (error) {
            console.error(error);
          }
        }
      }
      // The click that follows the release belongs to the drag, not to the item.
      dragJustEnded = true;
      setTimeout(() => (dragJustEnded = false), 0);
    }
    end();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || !gesture?.dragging || gesture.cancelled) return;
    event.preventDefault();
    event.stopPropagation();
    gesture.cancelled = true;
    setLine(undefined);
    setDragging(undefined);
  };
  const onScroll = () => {
    if (gesture?.dragging && !gesture.cancelled) showLine();
  };

  function end() {
    gesture = undefined;
    document.removeEventListener("pointermove", onPointerMove);
    document.removeEventListener("pointerup", onPointerUp);
    document.removeEventListener("pointercancel", end);
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("blur", end);
    window.removeEventListener("scroll", onScroll, true);
    setLine(undefined);
    setDragging(undefined);
  }
  onCleanup(end);

  const press = (index: number, event: PointerEvent) => {
    if (event.button !== 0) return;
    end();
    gesture = { from: index, start: { x: event.clientX, y: event.clientY }, dragging: false, cancelled: false };
    document.addEventListener("pointermove", onPointerMove);
    document.addEventListener("pointerup", onPointerUp);
    document.addEventListener("pointercancel", end);
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("blur", end);
    window.addEventListener("scroll", onScroll, true);
  };

  return { press, dragging, line, endsDrag: () => dragJustEnded };
}
