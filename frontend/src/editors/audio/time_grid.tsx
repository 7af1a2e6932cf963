// A seconds ruler whose tick spacing follows the zoom: a line per tick, main ticks full height and labelled.
import { For, Show } from "solid-js";
import { createElementSize } from "./element_size";
import { tickLabel, timeGridTicks } from "./time_grid_model";
import "./time_grid.css";

export interface TimeGridProps {
  // Seconds at the left edge and across the width.
  position: number;
  duration: number;
}

export function TimeGrid(props: TimeGridProps) {
  const { ref, size } = createElementSize();
  const ticks = () => timeGridTicks(props.position, props.duration, size().width);
  return (
    <svg ref={ref} class="time-grid">
      <For each={ticks()}>
        {(tick) => (
          <>
            <line class="time-grid-line" x1={tick.x} x2={tick.x} y1={tick.isMainTick ? 0 : "50%"} y2="100%" />
            <Show when={tick.isMainTick}>
              <text class="time-grid-label" x={tick.x + 6} y="100%" dy={-4}>
                {tickLabel(tick.secs)}
              </text>
            </Show>
          </>
        )}
      </For>
    </svg>
  );
}
