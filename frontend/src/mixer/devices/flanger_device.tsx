// The flanger: its five knobs in three columns, feedback under the delay and mix under the rate.
import { For } from "solid-js";
import { DeviceKnob, findQuantity, type ControlClasses } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./flanger_device.css";

const classes: ControlClasses = {
  knob: "flanger-device-knob",
  control: "flanger-device-control",
  label: "flanger-device-label",
};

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
        <For each={controls}>
          {(control) => (
            <DeviceKnob
              param={findQuantity(props.params, control.id)}
              label={control.label}
              wiring={props.wiring}
              classes={classes}
              skew={control.skew}
            />
          )}
        </For>
      </div>
    </div>
  );
}
