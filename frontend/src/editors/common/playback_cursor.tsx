// Vertical playback cursor lines, moved by transform only so that gliding them never relays the page out.
import { Index, Show } from "solid-js";
import "./playback_cursor.css";

export interface PlaybackCursorProps {
  cursors: readonly number[];
  head: boolean;
  class?: string | undefined;
  offset?: number | undefined;
}

export function PlaybackCursor(props: PlaybackCursorProps) {
  const className = () => (props.class ? `playback-cursor ${props.class}` : "playback-cursor");
  return (
    <Index each={props.cursors}>
      {(x) => (
        // Centres the 1-pixel line on x.
        <div class={className()} style={{ transform: `translate3d(${(props.offset ?? 0) + x() - 0.5}px, 0, 0)` }}>
          <Show when={props.head}>
            <svg class="playback-cursor-head" width="12" height="10" viewBox="-6 0 12 10">
              <polygon points="-6,0 6,0 0,10" />
            </svg>
          </Show>
        </div>
      )}
    </Index>
  );
}
