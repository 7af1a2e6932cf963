// The ballistics of one set of readings on the page's frame loop, for as long as the owner lives. The
// outputs are signals that change only when a value moved visibly, so a steady meter redraws nothing.
// All meters share one subscription to the loop and one update per frame, so a mixer full of them costs
// one pass over their shapes rather than one per meter.
import { type Accessor, batch, createSignal, onCleanup } from "solid-js";
import { onAnimationFrame } from "../../platform/animation_frame";
import { MeterBallistics, outputMoved } from "./ballistics_model";

type MeterFrame = (seconds: number) => void;

const meterFrames = new Set<MeterFrame>();
let leaveLoop: (() => void) | undefined;

function runMeterFrames(_time: number, seconds: number): void {
  batch(() => {
    for (const frame of meterFrames) {
      try {
        frame(seconds);
      } catch (error) {
        console.error("A meter frame failed", error);
      }
    }
  });
}

// Calls `frame` on every frame, inside the one update of all meters; the function returned stops it.
export function onMeterFrame(frame: MeterFrame): () => void {
  // Wrapped so that one function registered twice counts twice.
  const entry: MeterFrame = (seconds) => frame(seconds);
  meterFrames.add(entry);
  leaveLoop ??= onAnimationFrame(runMeterFrames);
  return () => {
    if (!meterFrames.delete(entry) || meterFrames.size > 0) return;
    leaveLoop?.();
    leaveLoop = undefined;
  };
}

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
  let shownLevels: readonly number[] = [];
  let shownPeaks: readonly number[] = [];

  const stop = onMeterFrame((seconds) => {
    if (options.enabled && !options.enabled()) return;
    ballistics.advance(readings(), seconds);
    if (outputMoved(shownLevels, ballistics.currentLevels)) setLevels((shownLevels = ballistics.levels()));
    if (outputMoved(shownPeaks, ballistics.currentPeaks)) setPeaks((shownPeaks = ballistics.peaks()));
  });
  onCleanup(stop);
  return { levels, peaks };
}
