// A small fixed box of text placed beside, above or below an anchor point and kept inside the window; it
// measures itself while visible and follows window resizes.
import { createSignal, type JSX, onCleanup, Show } from "solid-js";
import { Portal } from "solid-js/web";
import { placeTooltip } from "./floating_tooltip_model";
import "./floating_tooltip.css";

export interface FloatingTooltipProps {
  visible: boolean;
  x: number;
  xRight?: number | undefined;
  y: number;
  yBelow?: number | undefined;
  side?: boolean;
  centerX?: boolean;
  offsetX?: number;
  offsetY?: number;
  children?: JSX.Element;
}

export function FloatingTooltip(props: FloatingTooltipProps) {
  return (
    <Show when={props.visible}>
      <Portal>
        <PlacedTooltip {...props} />
      </Portal>
    </Show>
  );
}

function PlacedTooltip(props: FloatingTooltipProps) {
  const [size, setSize] = createSignal({ width: 0, height: 0 });
  const [windowSize, setWindowSize] = createSignal({ width: window.innerWidth, height: window.innerHeight });
  const onResize = () => setWindowSize({ width: window.innerWidth, height: window.innerHeight });
  window.addEventListener("resize", onResize);
  let observer: ResizeObserver | undefined;
  onCleanup(() => {
    window.removeEventListener("resize", onResize);
    observer?.disconnect();
  });
  const measure = (element: HTMLDivElement) => {
    // offset sizes ignore the fade-in's translation.
    const read = () => setSize({ width: element.offsetWidth, height: element.offsetHeight });
    if (typeof ResizeObserver !== "undefined") {
      observer = new ResizeObserver(read);
      observer.observe(element);
    }
    queueMicrotask(read);
  };
  const place = () =>
    placeTooltip(
      { x: props.x, xRight: props.xRight, y: props.y, yBelow: props.yBelow },
      size(),
      windowSize(),
      {
        side: props.side ?? false,
        centerX: props.centerX ?? false,
        offsetX: props.offsetX ?? 12,
        offsetY: props.offsetY ?? 12,
      },
    );
  return (
    <div ref={measure} class="floating-tooltip" style={{ left: `${place().left}px`, top: `${place().top}px` }}>
      {props.children}
    </div>
  );
}
