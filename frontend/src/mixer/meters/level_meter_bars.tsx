// One bar per audio channel, vertical or horizontal by the root's shape: the rms level filled with the meter
// gradient over a dimmer peak level, and a line where the peak is held. Frames reach the drawing only through
// the two ballistics' signals.
import { type Accessor, createMemo, Index, type JSX, Show } from "solid-js";
import { createElementSize } from "./element_size";
import {
  barLayout,
  barRect,
  gradientStops,
  innerBreadth,
  innerLength,
  levelRatio,
  orientationOf,
  type Rect,
} from "./level_meter_bars_model";
import { useMeterBallistics } from "./meter_ballistics";
import type { MeterScale } from "./meter_scale_model";
import "./level_meter_bars.css";

export interface LevelMeterBarsProps {
  rms: readonly number[];
  peak: readonly number[];
  range: MeterScale;
  trackColor?: string | undefined;
  showZeroLine?: boolean | undefined;
}

// Definitions are found by id across the page, so every meter numbers its own.
let nextMeterNumber = 0;

function rectangles(rects: Accessor<Rect[]>): JSX.Element {
  return (
    <Index each={rects()}>
      {(rect) => <rect x={rect().x} y={rect().y} width={rect().width} height={rect().height} />}
    </Index>
  );
}

export function LevelMeterBars(props: LevelMeterBarsProps) {
  const number = (nextMeterNumber += 1);
  const peakClipId = `level-meter-peak-clip-${number}`;
  const rmsClipId = `level-meter-rms-clip-${number}`;
  const gradientId = `level-meter-gradient-${number}`;
  const [size, measure] = createElementSize();
  const rms = useMeterBallistics(() => props.rms);
  const peak = useMeterBallistics(() => props.peak);

  const geometry = createMemo(() => {
    const shape = size();
    const orientation = orientationOf(shape);
    return { ...shape, orientation, length: innerLength(shape), layout: barLayout(innerBreadth(shape), props.rms.length) };
  });
  const barsAt = (ratios: (index: number) => number): Rect[] => {
    const { orientation, length, layout } = geometry();
    return layout.starts.map((start, index) => barRect(orientation, length, start, layout.barSize, ratios(index)));
  };
  const ratioOf = (values: readonly number[], index: number) => levelRatio(props.range, values[index] ?? 0);
  const rmsBars = createMemo(() => {
    const levels = rms.levels();
    return barsAt((index) => ratioOf(levels, index));
  });
  const peakBars = createMemo(() => {
    const levels = peak.levels();
    return barsAt((index) => ratioOf(levels, index));
  });
  const holdLines = createMemo(() => {
    const held = peak.peaks();
    const { orientation, length, layout } = geometry();
    return layout.starts.map((start, index) => {
      const ratio = ratioOf(held, index);
      return orientation === "vertical"
        ? { x1: start, x2: start + layout.barSize, y1: 1 + length * (1 - ratio), y2: 1 + length * (1 - ratio) }
        : { x1: 1 + length * ratio, x2: 1 + length * ratio, y1: start, y2: start + layout.barSize };
    });
  });
  const zeroLine = createMemo(() => {
    const { orientation, length, width, height } = geometry();
    const ratio = props.range.dbToRatio(0);
    return orientation === "vertical"
      ? { x1: 0, x2: width, y1: 1 + length - ratio * length, y2: 1 + length - ratio * length }
      : { x1: 1 + length * ratio, x2: 1 + length * ratio, y1: 0, y2: height };
  });
  const trackColor = () => props.trackColor ?? "var(--level-meter-track-color, #282828)";
  const gutterColor = () => `var(--level-meter-gutter-color, color-mix(in srgb, ${trackColor()} 88%, black))`;

  return (
    <div class="level-meter-bars" ref={measure}>
      <svg
        width={geometry().width}
        height={geometry().height}
        viewBox={`0 0 ${geometry().width} ${geometry().height}`}
        preserveAspectRatio="none"
      >
        <defs>
          <clipPath id={peakClipId}>{rectangles(peakBars)}</clipPath>
          <clipPath id={rmsClipId}>{rectangles(rmsBars)}</clipPath>
          <linearGradient
            id={gradientId}
            x1="0"
            y1={geometry().orientation === "vertical" ? "1" : "0"}
            x2={geometry().orientation === "vertical" ? "0" : "1"}
            y2="0"
          >
            <Index each={gradientStops(props.range)}>
              {(stop) => <stop offset={stop().offset} style={{ "stop-color": stop().color }} />}
            </Index>
          </linearGradient>
        </defs>
        <rect class="level-meter-gutter" width={geometry().width} height={geometry().height} rx="2" style={{ fill: gutterColor() }} />
        <g class="level-meter-tracks">
          <Index each={barsAt(() => 1)}>
            {(rect) => (
              <rect
                x={rect().x}
                y={rect().y}
                width={rect().width}
                height={rect().height}
                style={{ fill: trackColor() }}
              />
            )}
          </Index>
        </g>
        <Show when={props.showZeroLine ?? true}>
          <line
            class="level-meter-zero-line"
            x1={zeroLine().x1}
            y1={zeroLine().y1}
            x2={zeroLine().x2}
            y2={zeroLine().y2}
            stroke="#555"
          />
        </Show>
        <rect
          class="level-meter-peak-fill"
          width={geometry().width}
          height={geometry().height}
          opacity="0.5" fill={`url(#${gradientId})`} clip-path={`url(#${peakClipId})`} />
        <rect
          class="level-meter-rms-fill"
          width={geometry().width}
          height={geometry().height}
          fill={`url(#${gradientId})`} clip-path={`url(#${rmsClipId})`} />
        <Index each={holdLines()}>
          {(line) => (
            <line
              class="level-meter-peak-hold"
              x1={line().x1}
              y1={line().y1}
              x2={line().x2}
              y2={line().y2}
              stroke="rgb(255, 255, 255)"
              stroke-width="2"
              vector-effect="non-scaling-stroke"
            />
          )}
        </Index>
      </svg>
    </div>
  );
}
