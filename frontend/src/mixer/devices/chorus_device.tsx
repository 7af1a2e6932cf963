// The chorus: its four knobs in two columns.
import { deviceClasses, DeviceKnobs } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./chorus_device.css";

const classes = deviceClasses("chorus");

// Short delays get most of the dial.
const controls = [
  { label: "Delay", id: "delay", skew: 1.8 },
  { label: "Depth", id: "depth" },
  { label: "Rate", id: "rate" },
  { label: "Mix", id: "mix" },
];

export function ChorusDevice(props: DeviceViewProps) {
  return (
    <div class="chorus-device">
      <div class="chorus-device-controls">
        <DeviceKnobs params={props.params} wiring={props.wiring} classes={classes} controls={controls} />
      </div>
    </div>
  );
}
