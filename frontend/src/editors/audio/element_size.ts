// An element's size in whole CSS pixels, followed through a resize observer that lives as long as the owner
// that made it. 0 × 0 until the first measurement.
import { type Accessor, createSignal, onCleanup } from "solid-js";

export interface ElementSize {
  width: number;
  height: number;
}

export function createElementSize(): { ref: (element: Element) => void; size: Accessor<ElementSize> } {
  const [size, setSize] = createSignal<ElementSize>(
    { width: 0, height: 0 },
    { equals: (a, b) => a.width === b.width && a.height === b.height },
  );
  let observer: ResizeObserver | undefined;
  onCleanup(() => {
    observer?.disconnect();
    observer = undefined;
  });
  const ref = (element: Element) => {
    // Test environments without the observer see a size of 0, as a hidden element has.
    if (typeof ResizeObserver === "undefined") return;
    observer?.disconnect();
    observer = new ResizeObserver((entries) => {
      const rect = entries[entries.length - 1]?.contentRect;
      if (rect) setSize({ width: Math.round(rect.width), height: Math.round(rect.height) });
    });
    observer.observe(element);
  };
  return { ref, size };
}
