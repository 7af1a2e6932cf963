// The reactive geometry of the level bars: two ballistics on the frame loop and the shapes derived from
// them. Only a visible move of a level reaches the shapes, so a steady meter recomputes nothing.
import { type Accessor, createMemo } from "solid-js";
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
import { useMeterBallistics } from "./meter_ballistics";
import type { MeterScale } from "./meter_scale_model";

export interface LevelMeterBarsInput {
  rms: readonly number[];
  peak: readonly number[];
  range: MeterScale;
}

export interface LevelMeterBarsGeometry {
  shape: Accessor<Size & { orientation: Orientation; length: number; layout: BarLayout }>;
  tracks: Accessor<Rect[]>;
  rmsBars: Accessor<Rect[]>;
  peakBars: Accessor<Rect[]>;
  holdLines: Accessor<Line[]>;
  zeroLine: Accessor<Line>;
}

export function createLevelMeterBarsGeometry(input: LevelMeterBarsInput, size: Accessor<Size>): LevelMeterBarsGeometry {
  const rms = useMeterBallistics(() => input.rms);
  const peak = useMeterBallistics(() => input.peak);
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
  const ratioOf = (values: readonly number[], index: number) => levelRatio(input.range, values[index] ?? 0);
  const barsAt = (ratio: (index: number) => number): Rect[] => {
    const { orientation, length, layout } = shape();
    return layout.starts.map((start, index) => barRect(orientation, length, start, layout.barSize, ratio(index)));
  };
  return {
    shape,
    tracks: createMemo(() => barsAt(() => 1)),
    rmsBars: createMemo(() => {
      const levels = rms.levels();
      return barsAt((index) => ratioOf(levels, index));
    }),
    peakBars: createMemo(() => {
      const levels = peak.levels();
      return barsAt((index) => ratioOf(levels, index));
    }),
    holdLines: createMemo(() => {
      const held = peak.peaks();
      const { orientation, length, layout } = shape();
      return layout.starts.map((start, index) =>
        holdLine(orientation, length, start, layout.barSize, ratioOf(held, index)),
      );
    }),
    zeroLine: createMemo(() => zeroLine(size(), input.range.dbToRatio(0))),
  };
}
