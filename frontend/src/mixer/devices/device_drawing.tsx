// The box a device view draws its effect in: an SVG over 100 by 100 units stretched to the box, hidden from
// assistive technology (the controls carry the values), with texts and marks laid over it.
import type { JSX } from "solid-js";
import "./device_drawing.css";

export interface DeviceDrawingProps {
  // The drawing's class; its SVG gets "{class}-graph" and a bypassed device "{class}--bypassed".
  class: string;
  bypassed: boolean;
  // Laid over the SVG, placed in percent of the box.
  overlay?: JSX.Element;
  children: JSX.Element;
}

export function DeviceDrawing(props: DeviceDrawingProps) {
  return (
    <div
      classList={{ [props.class]: true, "device-drawing": true, [`${props.class}--bypassed`]: props.bypassed }}
    >
      <svg
        class={`${props.class}-graph device-drawing-graph`}
        viewBox="0 0 100 100"
        preserveAspectRatio="none"
        aria-hidden="true"
      >
        {props.children}
      </svg>
      {props.overlay}
    </div>
  );
}
