// The delay: its time, feedback and mix knobs in a row.
import { deviceClasses, DeviceKnobs } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./delay_device.css";

const classes = deviceClasses("delay");

const controls = [
  { label: "Time", id: "delay" },
  { label: "Feedback", id: "feedback" },
  { label: "Mix", id: "mix" },
];

export function DelayDevice(props: DeviceViewProps) {
  return (
    <div class="delay-device">
      <DeviceKnobs params={props.params} wiring={props.wiring} classes={classes} controls={controls} />
    </div>
  );
}
