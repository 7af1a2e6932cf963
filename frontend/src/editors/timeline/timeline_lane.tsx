// The drawing of one lane of the timeline (or of the filler below the lanes): the shading outside the body,
// the grid, the hint of an empty timeline, whatever the lane holds and the line of a drop hovering over it.
import { For, type JSX, Show } from "solid-js";
import { ContentHint } from "../../project/explorer/content_hint";
import { gridLineKind } from "../common/beat_grid_model";
import type { Span } from "./timeline_model";

export interface TimelineLaneProps {
  width: number;
  outside: readonly Span[];
  // Beats of the grid lines.
  grid: readonly number[];
  beatToX(beat: number): number;
  // Where the hint stands, when this lane shows it.
  hint?: { left: number; right: number } | undefined;
  // The x of an accepted drop hovering over this lane.
  dropX?: number | undefined;
  // The lane element, for the drop target.
  ref?: ((element: HTMLDivElement) => void) | undefined;
  children?: JSX.Element;
}

const px = (value: number) => `${value}px`;

export function TimelineLane(props: TimelineLaneProps) {
  return (
    <div ref={(element) => props.ref?.(element)} class="timeline-lane" style={{ width: px(props.width) }}>
      <For each={props.outside}>
        {(span) => <div class="timeline-outside" style={{ left: px(span.left), width: px(span.width) }} />}
      </For>
      <For each={props.grid}>
        {(beat) => (
          <div
            class="timeline-grid-line"
            classList={{
              "timeline-grid-line-bar": gridLineKind(beat) === "bar",
              "timeline-grid-line-sub": gridLineKind(beat) === "sub",
            }}
            style={{ left: px(props.beatToX(beat)) }}
          />
        )}
      </For>
      <Show when={props.hint}>
        {(hint) => (
          <ContentHint left={hint().left} right={hint().right}>
            Drag clips or audio files here, or right-click to add
          </ContentHint>
        )}
      </Show>
      {props.children}
      <Show when={props.dropX !== undefined}>
        <div class="timeline-drop-line" style={{ left: px((props.dropX ?? 0) - 1) }} />
      </Show>
    </div>
  );
}
