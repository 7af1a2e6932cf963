// The flanger: its five knobs in three columns, feedback under the delay and mix under the rate.
import { deviceClasses, DeviceKnobs } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./flanger_device.css";

const classes = deviceClasses("flanger");

// Short delays get most of the dial.
const controls = [
  { label: "Delay", id: "delay", skew: 2.5 },
  { label: "Depth", id: "depth" },
  { label: "Rate", id: "rate" },
  { label: "Feedback", id: "feedback" },
  { label: "Mix", id: "mix" },
];

export function FlangerDevice(props: DeviceViewProps) {
  return (
    <div class="flanger-device">
      <div class="flanger-device-controls">
        <DeviceKnobs params={props.params} wiring={props.wiring} classes={classes} controls={controls} />
      </div>
    </div>
  );
}
