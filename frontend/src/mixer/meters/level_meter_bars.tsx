// One bar per audio channel, vertical or horizontal by the root's shape: the rms level filled with the meter
// gradient over a dimmer peak level, and a line where the peak is held. Frames reach the drawing only through
// the two ballistics' signals.
import { type Accessor, Index, type JSX, Show } from "solid-js";
import { createElementSize } from "./element_size";
import { createLevelMeterBarsGeometry } from "./level_meter_bars_geometry";
import { gradientStops, type Rect } from "./level_meter_bars_model";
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
  const bars = createLevelMeterBarsGeometry(props, size);
  const geometry = bars.shape;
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
          <clipPath id={peakClipId}>{rectangles(bars.peakBars)}</clipPath>
          <clipPath id={rmsClipId}>{rectangles(bars.rmsBars)}</clipPath>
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
        <rect
          class="level-meter-gutter"
          width={geometry().width}
          height={geometry().height}
          rx="2"
          style={{ fill: gutterColor() }}
        />
        <g class="level-meter-tracks">
          <Index each={bars.tracks()}>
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
            x1={bars.zeroLine().x1}
            y1={bars.zeroLine().y1}
            x2={bars.zeroLine().x2}
            y2={bars.zeroLine().y2}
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
        <Index each={bars.holdLines()}>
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
