// The reactive geometry of the level bars: the rms and peak ballistics on the meters' frame and the shapes
// derived from them. A frame publishes the levels shown at most once, and only after a visible move; the
// moving shapes are then computed in one place, so a steady meter recomputes nothing.
import { type Accessor, createMemo, createSignal, onCleanup } from "solid-js";
import { MeterBallistics, outputMoved } from "./ballistics_model";
import {
  type BarLayout,
  barLayout,
  barRect,
  holdLine,
  innerBreadth,
  innerLength,
  type Line,
  levelRatio,
  type Orientation,
  orientationOf,
  type Rect,
  type Size,
  zeroLine,
} from "./level_meter_bars_model";
import { onMeterFrame } from "./meter_ballistics";
import type { MeterScale } from "./meter_scale_model";

export interface LevelMeterBarsInput {
  rms: readonly number[];
  peak: readonly number[];
  range: MeterScale;
}

type Shape = Size & { orientation: Orientation; length: number; layout: BarLayout };

export interface LevelMeterBarsGeometry {
  shape: Accessor<Shape>;
  tracks: Accessor<Rect[]>;
  rmsBars: Accessor<Rect[]>;
  peakBars: Accessor<Rect[]>;
  holdLines: Accessor<Line[]>;
  zeroLine: Accessor<Line>;
}

// The levels shown: rms and peak levels and the held peaks, each list replaced only when it moved.
interface ShownLevels {
  rms: readonly number[];
  peak: readonly number[];
  held: readonly number[];
}

interface MovingShapes {
  shape: Shape;
  range: MeterScale;
  levels: ShownLevels;
  rmsBars: Rect[];
  peakBars: Rect[];
  holdLines: Line[];
}

export function createLevelMeterBarsGeometry(input: LevelMeterBarsInput, size: Accessor<Size>): LevelMeterBarsGeometry {
  const rms = new MeterBallistics();
  const peak = new MeterBallistics();
  let levels: ShownLevels = { rms: [], peak: [], held: [] };
  const [shown, setShown] = createSignal(levels);
  onCleanup(
    onMeterFrame((seconds) => {
      rms.advance(input.rms, seconds);
      peak.advance(input.peak, seconds);
      const rmsMoved = outputMoved(levels.rms, rms.currentLevels);
      const peakMoved = outputMoved(levels.peak, peak.currentLevels);
      const heldMoved = outputMoved(levels.held, peak.currentPeaks);
      if (!rmsMoved && !peakMoved && !heldMoved) return;
      levels = {
        rms: rmsMoved ? rms.levels() : levels.rms,
        peak: peakMoved ? peak.levels() : levels.peak,
        held: heldMoved ? peak.peaks() : levels.held,
      };
      setShown(levels);
    }),
  );

  // The layout follows the number of bars, not every new list of readings.
  const count = createMemo(() => input.rms.length);
  const shape = createMemo(() => {
    const whole = size();
    return {
      ...whole,
      orientation: orientationOf(whole),
      length: innerLength(whole),
      layout: barLayout(innerBreadth(whole), count()),
    };
  });
  const barsAt = ({ orientation, length, layout }: Shape, ratio: (index: number) => number): Rect[] =>
    layout.starts.map((start, index) => barRect(orientation, length, start, layout.barSize, ratio(index)));
  const ratios = (range: MeterScale, values: readonly number[]) => (index: number) =>
    levelRatio(range, values[index] ?? 0);

  // A list is recomputed only when its levels, the shape or the scale changed.
  const moving = createMemo<MovingShapes | undefined>((previous) => {
    const current = shape();
    const range = input.range;
    const next = shown();
    const same = previous !== undefined && previous.shape === current && previous.range === range;
    return {
      shape: current,
      range,
      levels: next,
      rmsBars:
        same && previous.levels.rms === next.rms ? previous.rmsBars : barsAt(current, ratios(range, next.rms)),
      peakBars:
        same && previous.levels.peak === next.peak ? previous.peakBars : barsAt(current, ratios(range, next.peak)),
      holdLines:
        same && previous.levels.held === next.held
          ? previous.holdLines
          : current.layout.starts.map((start, index) =>
              holdLine(current.orientation, current.length, start, current.layout.barSize, ratios(range, next.held)(index)),
            ),
    };
  }, undefined);

  return {
    shape,
    tracks: createMemo(() => barsAt(shape(), () => 1)),
    rmsBars: () => (moving() as MovingShapes).rmsBars,
    peakBars: () => (moving() as MovingShapes).peakBars,
    holdLines: () => (moving() as MovingShapes).holdLines,
    zeroLine: createMemo(() => zeroLine(size(), input.range.dbToRatio(0))),
  };
}
