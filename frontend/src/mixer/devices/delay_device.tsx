// The delay: its time, feedback and mix knobs in a row.
import { For } from "solid-js";
import { DeviceKnob, findQuantity, type ControlClasses } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./delay_device.css";

const classes: ControlClasses = {
  knob: "delay-device-knob",
  control: "delay-device-control",
  label: "delay-device-label",
};

const controls = [
  { label: "Time", id: "delay" },
  { label: "Feedback", id: "feedback" },
  { label: "Mix", id: "mix" },
];

export function DelayDevice(props: DeviceViewProps) {
  return (
    <div class="delay-device">
      <For each={controls}>
        {(control) => (
          <DeviceKnob
            param={findQuantity(props.params, control.id)}
            label={control.label}
            wiring={props.wiring}
            classes={classes}
          />
        )}
      </For>
    </div>
  );
}
