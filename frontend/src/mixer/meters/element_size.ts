// The size of an element as a signal, kept by a resize observer (none in jsdom: the first measure stays).
import { type Accessor, createSignal, onCleanup } from "solid-js";
import type { Size } from "./level_meter_bars_model";

export function createElementSize(): [Accessor<Size>, (element: HTMLElement) => void] {
  const [size, setSize] = createSignal<Size>(
    { width: 0, height: 0 },
    { equals: (a, b) => a.width === b.width && a.height === b.height },
  );
  let observer: ResizeObserver | undefined;
  onCleanup(() => observer?.disconnect());
  const measure = (element: HTMLElement) => {
    const read = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    if (typeof ResizeObserver !== "undefined") {
      observer = new ResizeObserver(read);
      observer.observe(element);
    }
    queueMicrotask(read);
  };
  return [size, measure];
}
