// Dims the stretches of a placed thumbnail whose time is only known within bounds.
import { For } from "solid-js";
import type { Stretch } from "../layout/layouts";
import "./thumb_overlays.css";

export function ThumbUncertainArea(props: { stretches: readonly Stretch[]; class?: string }) {
  return (
    <div class="thumb-uncertain-area">
      <For each={props.stretches}>
        {(stretch) => (
          <div
            class={`thumb-uncertain ${props.class ?? ""}`}
            style={{ left: `${stretch.from * 100}%`, width: `${(stretch.to - stretch.from) * 100}%` }}
          >
            <div class="thumb-uncertain-fill" />
          </div>
        )}
      </For>
    </div>
  );
}
