// The rubber band of a marquee selection, drawn while a gesture has moved.
import { Show } from "solid-js";
import type { Rect } from "./marquee_model";
import "./marquee.css";

export interface MarqueeProps {
  rect: Rect | undefined;
  class?: string | undefined;
}

export function Marquee(props: MarqueeProps) {
  return (
    <Show when={props.rect}>
      {(rect) => (
        <div
          class={props.class ? `marquee ${props.class}` : "marquee"}
          style={{
            left: `${rect().x}px`,
            top: `${rect().y}px`,
            width: `${rect().width}px`,
            height: `${rect().height}px`,
          }}
        />
      )}
    </Show>
  );
}
