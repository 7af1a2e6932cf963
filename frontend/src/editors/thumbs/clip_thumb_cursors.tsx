// Playhead cursors over a thumbnail's content, at fractions of its width.
import { For } from "solid-js";
import { shownCursors } from "./thumb_model";
import "./thumb_overlays.css";

export function ClipThumbCursors(props: { cursors: readonly number[] }) {
  return (
    <For each={shownCursors(props.cursors)}>
      {(x) => <div class="clip-thumb-cursor" style={{ left: `calc(${x * 100}% - 0.5px)` }} />}
    </For>
  );
}
