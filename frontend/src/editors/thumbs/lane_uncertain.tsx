// Hatches the name band and dims the content of a lane's uncertain stretches.
import { For } from "solid-js";
import type { Stretch } from "../layout/layouts";
import "./thumb_overlays.css";

export function LaneUncertain(props: { stretches: readonly Stretch[]; class?: string }) {
  return (
    <For each={props.stretches}>
      {(stretch) => (
        <div
          class={`lane-uncertain ${props.class ?? ""}`}
          style={{ left: `${stretch.from * 100}%`, width: `${(stretch.to - stretch.from) * 100}%` }}
        >
          <div class="lane-uncertain-name" />
          <div class="lane-uncertain-content" />
        </div>
      )}
    </For>
  );
}
