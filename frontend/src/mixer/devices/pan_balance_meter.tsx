// Where the sound sits between left and right: a marker on a track from "L" to "R". A picture only; the pan
// knob carries the value.
import { balance, markerPercent } from "./pan_device_model";
import "./pan_balance_meter.css";

export interface PanBalanceMeterProps {
  left: number;
  right: number;
}

export function PanBalanceMeter(props: PanBalanceMeterProps) {
  return (
    <div class="pan-balance-meter" aria-hidden="true">
      <div class="pan-balance-meter-track">
        <div class="pan-balance-meter-center-line" />
        <div class="pan-balance-meter-marker" style={{ left: `${markerPercent(balance(props.left, props.right))}%` }} />
      </div>
      <div class="pan-balance-meter-labels">
        <span>L</span>
        <span>C</span>
        <span>R</span>
      </div>
    </div>
  );
}
