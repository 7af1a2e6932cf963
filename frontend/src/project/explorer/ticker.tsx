// A figure that slides when it changes: a rising one leaves upwards and the new one comes in from below, a
// falling one the other way. Each half takes a quarter of the theme's fast transition.
import { createEffect, createSignal, on } from "solid-js";

// Milliseconds of each half of the slide, from the theme's `--transition-fast` in seconds (0.1 when unset).
export function tickerHalfMs(transitionFast: string): number {
  const seconds = Number.parseFloat(transitionFast);
  return (1000 * (Number.isFinite(seconds) ? seconds : 0.1)) / 4;
}

function canAnimate(element: Element | undefined): element is HTMLElement {
  return element instanceof HTMLElement && typeof element.animate === "function";
}

export function cancelAnimations(element: Element | undefined): void {
  if (!element || typeof element.getAnimations !== "function") return;
  for (const animation of element.getAnimations()) animation.cancel();
}

export function Ticker(props: { value: number }) {
  const [shown, setShown] = createSignal(props.value);
  let span: HTMLSpanElement | undefined;

  createEffect(
    on(
      () => props.value,
      (value, previous) => {
        if (previous === undefined || value === previous) return;
        if (!canAnimate(span)) {
          setShown(value);
          return;
        }
        const element = span;
        cancelAnimations(element);
        const half = tickerHalfMs(getComputedStyle(document.documentElement).getPropertyValue("--transition-fast"));
        const direction = value > previous ? -1 : 1;
        const out = element.animate(
          [
            { transform: "translateY(0)", opacity: 1 },
            { transform: `translateY(${direction * 100}%)`, opacity: 0 },
          ],
          { duration: half, easing: "ease-in", fill: "forwards" },
        );
        // A cancelled slide (the value changed again) leaves the rest to the next one.
        out.finished.then(
          () => {
            setShown(value);
            element.animate(
              [
                { transform: `translateY(${-direction * 100}%)`, opacity: 0 },
                { transform: "translateY(0)", opacity: 1 },
              ],
              { duration: half, easing: "ease-out", fill: "forwards" },
            );
          },
          () => {},
        );
      },
    ),
  );

  return (
    <span ref={span} class="ticker">
      {shown()}
    </span>
  );
}
