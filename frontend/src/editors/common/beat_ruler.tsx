// The beat axis's ruler: a line and a label per tick, bars taller and brighter than the beats between them.
import { For } from "solid-js";
import { beatLabel } from "./beat_grid_model";
import "./beat_ruler.css";

export interface BeatRulerProps {
  ticks: readonly number[];
  beatToX: (beat: number) => number;
}

export function BeatRuler(props: BeatRulerProps) {
  return (
    <For each={props.ticks}>
      {(beat) => {
        const label = beatLabel(beat);
        const left = () => `${props.beatToX(beat)}px`;
        return (
          <>
            <div class="beat-ruler-line" classList={{ "beat-ruler-line-sub": !label.bar }} style={{ left: left() }} />
            <div class="beat-ruler-label" classList={{ "beat-ruler-label-sub": !label.bar }} style={{ left: left() }}>
              {label.text}
            </div>
          </>
        );
      }}
    </For>
  );
}
