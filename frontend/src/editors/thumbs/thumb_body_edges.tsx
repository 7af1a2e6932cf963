// Lines where a container's body starts and ends on its thumbnail's axis.
import { Show } from "solid-js";
import type { BodyEdges } from "../layout/layouts";
import { edgeShown } from "./thumb_model";
import "./thumb_overlays.css";

export function ThumbBodyEdges(props: { edges: Partial<BodyEdges> }) {
  return (
    <>
      <Show when={edgeShown(props.edges.start)}>
        <div class="thumb-body-edge" style={{ left: `${(props.edges.start ?? 0) * 100}%` }} />
      </Show>
      <Show when={edgeShown(props.edges.end)}>
        <div class="thumb-body-edge" style={{ left: `${(props.edges.end ?? 0) * 100}%` }} />
      </Show>
    </>
  );
}
