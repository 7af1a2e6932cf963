// The reactive geometry of the level bars: the rms and peak ballistics on the meters' frame and the shapes
// derived from them. A frame publishes the levels shown at most once, and only after a visible move; the
// moving shapes are then computed in one place, so a steady meter recomputes nothing.
import { type Accessor, createMemo, createSignal, onCleanup, untrack } from "solid-js";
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

// The moving shapes with what they were computed from.
interface MovingShapes {
  shape: Shape | undefined;
  range: MeterScale | undefined;
  levels: ShownLevels;
  rmsBars: Rect[];
  peakBars: Rect[];
  holdLines: Line[];
}

function barsAt({ orientation, length, layout }: Shape, range: MeterScale, values: readonly number[]): Rect[] {
  return layout.starts.map((start, index) =>
    barRect(orientation, length, start, layout.barSize, levelRatio(range, values[index] ?? 0)),
  );
}

function linesAt({ orientation, length, layout }: Shape, range: MeterScale, values: readonly number[]): Line[] {
  return layout.starts.map((start, index) =>
    holdLine(orientation, length, start, layout.barSize, levelRatio(range, values[index] ?? 0)),
  );
}

// Recomputes only the lists whose levels changed, unless the shape or the scale did.
function movingShapes(previous: MovingShapes, shape: Shape, range: MeterScale, levels: ShownLevels): MovingShapes {
  const same = previous.shape === shape && previous.range === range;
  return {
    shape,
    range,
    levels,
    rmsBars: same && previous.levels.rms === levels.rms ? previous.rmsBars : barsAt(shape, range, levels.rms),
    peakBars: same && previous.levels.peak === levels.peak ? previous.peakBars : barsAt(shape, range, levels.peak),
    holdLines: same && previous.levels.held === levels.held ? previous.holdLines : linesAt(shape, range, levels.held),
  };
}

export function createLevelMeterBarsGeometry(input: LevelMeterBarsInput, size: Accessor<Size>): LevelMeterBarsGeometry {
  // The layout follows the number of bars, which the frame checks: reading the readings here would redo
  // this for every new list of them.
  const [count, setCount] = createSignal(untrack(() => input.rms.length));
  const shape = createMemo(() => {
    const whole = size();
    return {
      ...whole,
      orientation: orientationOf(whole),
      length: innerLength(whole),
      layout: barLayout(innerBreadth(whole), count()),
    };
  });

  const rms = new MeterBallistics();
  const peak = new MeterBallistics();
  let levels: ShownLevels = { rms: [], peak: [], held: [] };
  // The latest shapes, kept outside the graph: a frame computes them and publishes them with one write.
  let latest: MovingShapes = { shape: undefined, range: undefined, levels, rmsBars: [], peakBars: [], holdLines: [] };
  const [published, publish] = createSignal(latest);
  onCleanup(
    onMeterFrame((seconds) => {
      const readings = input.rms;
      setCount(readings.length);
      rms.advance(readings, seconds);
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
      publish((latest = movingShapes(latest, shape(), input.range, levels)));
    }),
  );
  // A new size or scale shows at once, not on the next frame: the reader recomputes what it finds stale.
  const moving = (): MovingShapes => {
    const shown = published();
    const current = shape();
    const range = input.range;
    if (shown.shape === current && shown.range === range) return shown;
    if (latest.shape !== current || latest.range !== range) latest = movingShapes(latest, current, range, levels);
    return latest;
  };

  return {
    shape,
    tracks: createMemo(() => {
      const { orientation, length, layout } = shape();
      return layout.starts.map((start) => barRect(orientation, length, start, layout.barSize, 1));
    }),
    rmsBars: () => moving().rmsBars,
    peakBars: () => moving().peakBars,
    holdLines: () => moving().holdLines,
    zeroLine: createMemo(() => zeroLine(size(), input.range.dbToRatio(0))),
  };
}
