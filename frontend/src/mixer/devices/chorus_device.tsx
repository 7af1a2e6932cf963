// The chorus: its four knobs in two columns.
import { For } from "solid-js";
import { DeviceKnob, findQuantity, type ControlClasses } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./chorus_device.css";

const classes: ControlClasses = {
  knob: "chorus-device-knob",
  control: "chorus-device-control",
  label: "chorus-device-label",
};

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
