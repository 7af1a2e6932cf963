// The ballistics of one set of readings on the page's frame loop, for as long as the owner lives. The
// outputs are signals that change only when a value moved visibly, so a steady meter redraws nothing.
import { type Accessor, batch, createSignal, onCleanup } from "solid-js";
import { onAnimationFrame } from "../../platform/animation_frame";
import { MeterBallistics, outputMoved } from "./ballistics_model";

export interface MeterBallisticsOptions {
  // While false, frames do nothing (a hidden meter); true when absent.
  enabled?: Accessor<boolean>;
}

export interface MeterBallisticsOutputs {
  levels: Accessor<number[]>;
  peaks: Accessor<number[]>;
}

export function useMeterBallistics(
  readings: Accessor<readonly number[]>,
  options: MeterBallisticsOptions = {},
): MeterBallisticsOutputs {
  const ballistics = new MeterBallistics();
  const [levels, setLevels] = createSignal<number[]>([], { equals: false });
  const [peaks, setPeaks] = createSignal<number[]>([], { equals: false });
  let shownLevels: number[] = [];
  let shownPeaks: number[] = [];

  const stop = onAnimationFrame((_time, seconds) => {
    if (options.enabled && !options.enabled()) return;
    ballistics.advance(readings(), seconds);
    const nextLevels = ballistics.levels();
    const nextPeaks = ballistics.peaks();
    // One update for both, so shapes reading both are computed once.
    batch(() => {
      if (outputMoved(shownLevels, nextLevels)) setLevels((shownLevels = nextLevels));
      if (outputMoved(shownPeaks, nextPeaks)) setPeaks((shownPeaks = nextPeaks));
    });
  });
  onCleanup(stop);
  return { levels, peaks };
}
