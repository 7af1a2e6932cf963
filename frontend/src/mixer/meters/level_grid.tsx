// The tick column beside a level meter: a short mark and the magnitude of each tick's dB.
import { createMemo, Index } from "solid-js";
import { createElementSize } from "./element_size";
import { tickMarks } from "./level_meter_bars_model";
import "./level_grid.css";

export interface LevelGridProps {
  ticks: readonly number[];
  dbToRatio: (db: number) => number;
}

export function LevelGrid(props: LevelGridProps) {
  const [size, measure] = createElementSize();
  const marks = createMemo(() => tickMarks(props.ticks, props.dbToRatio, size().height));
  return (
    <div class="level-grid" ref={measure}>
      <svg width={size().width} height={size().height} preserveAspectRatio="none" overflow="visible">
        <Index each={marks()}>
          {(mark) => (
            <g>
              <line
                x1="0"
                x2="3"
                y1={mark().y}
                y2={mark().y}
                stroke="#aaa"
                stroke-width="1"
                shape-rendering="crispEdges"
              />
              <text
                x="5"
                y={mark().y}
                fill="#ddd"
                font-family="Courier"
                font-size="8"
                text-anchor="start"
                dominant-baseline="middle"
              >
                {mark().label}
              </text>
            </g>
          )}
        </Index>
      </svg>
    </div>
  );
}
