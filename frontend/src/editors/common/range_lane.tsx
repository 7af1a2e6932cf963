// A horizontal track with a highlighted stretch, drawn under a range's boundary flags.
import { laneActive } from "./range_model";
import "./range_lane.css";

export interface RangeLaneProps {
  left: number;
  top: number;
  width: number;
  height: number;
  activeStart: number;
  activeEnd: number;
}

export function RangeLane(props: RangeLaneProps) {
  const active = () => laneActive(props.activeStart, props.activeEnd);
  return (
    <div class="range-lane">
      <div
        class="range-lane-track"
        style={{
          left: `${props.left}px`,
          top: `${props.top}px`,
          width: `${props.width}px`,
          height: `${props.height}px`,
        }}
      />
      <div
        class="range-lane-active"
        style={{
          left: `${active().x}px`,
          top: `${props.top}px`,
          width: `${active().width}px`,
          height: `${props.height}px`,
        }}
      />
    </div>
  );
}
