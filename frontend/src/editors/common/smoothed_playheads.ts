// Smoothed playhead positions for a view: advanced whenever the readings or the clamp change and on every
// frame while something moves; no frames are asked for while every cursor stands still.
import { type Accessor, createEffect, createSignal, on, onCleanup, untrack } from "solid-js";
import { onAnimationFrame } from "../../platform/animation_frame";
import type { KeyedPlayhead } from "../../stores/process/selectors";
import { type ClampRange, PlayheadSmoother } from "./playhead_smoother_model";

export function useSmoothedPlayheads(
  readings: Accessor<readonly KeyedPlayhead[]>,
  clamp: Accessor<ClampRange | undefined>,
): Accessor<number[]> {
  const smoother = new PlayheadSmoother();
  const [positions, setPositions] = createSignal<number[]>([]);
  let unsubscribe: (() => void) | undefined;

  const step = () => {
    const now = performance.now();
    setPositions(smoother.advance(untrack(readings), now, untrack(clamp)));
    if (smoother.moving(now)) {
      unsubscribe ??= onAnimationFrame(step);
    } else if (unsubscribe !== undefined) {
      unsubscribe();
      unsubscribe = undefined;
    }
  };

  createEffect(on([readings, clamp], step));
  onCleanup(() => {
    unsubscribe?.();
    unsubscribe = undefined;
  });
  return positions;
}
