// The compressor: its transfer curve and gain reduction beside six knobs. The four knobs that shape the curve
// move it while dragged; attack and release don't show in it.
import { For } from "solid-js";
import { CompressorCurve } from "./compressor_curve";
import { createLocalParam, DeviceKnob, findQuantity, useInputLevel, type ControlClasses } from "./device_view";
import { GainReductionMeter } from "./gain_reduction_meter";
import type { DeviceViewProps } from "./param_wiring";
import "./compressor_device.css";

const classes: ControlClasses = {
  knob: "compressor-device-knob",
  control: "compressor-device-control",
  label: "compressor-device-label",
};

export function CompressorDevice(props: DeviceViewProps) {
  const param = (id: string) => () => findQuantity(props.params, id);
  const threshold = createLocalParam(props.wiring, param("threshold"));
  const compression = createLocalParam(props.wiring, param("compression"));
  const knee = createLocalParam(props.wiring, param("knee"));
  const makeup = createLocalParam(props.wiring, param("makeup"));
  const inputLevel = useInputLevel(() => props.readings.inputPeak());

  const controls = [
    { label: "Threshold", id: "threshold", local: threshold },
    { label: "Ratio", id: "compression", local: compression },
    { label: "Knee", id: "knee", local: knee },
    { label: "Attack", id: "attack", local: undefined },
    { label: "Release", id: "release", local: undefined },
    { label: "Makeup", id: "makeup", local: makeup },
  ];

  return (
    <div class="compressor-device">
      <div class="compressor-device-display">
        <div class="compressor-device-curve">
          <CompressorCurve
            threshold={threshold.setting()}
            compression={compression.setting()}
            knee={knee.setting()}
            makeup={makeup.setting()}
            thresholdMin={param("threshold")().min}
            thresholdMax={param("threshold")().max}
            inputLevel={inputLevel()}
            bypassed={props.bypassed}
          />
        </div>
        <GainReductionMeter reduction={props.bypassed ? undefined : props.readings.gainReduction()} />
      </div>
      <div class="compressor-device-controls">
        <For each={controls}>
          {(control) => (
            <DeviceKnob
              param={param(control.id)()}
              label={control.label}
              wiring={props.wiring}
              classes={classes}
              onChange={control.local?.onChange}
            />
          )}
        </For>
      </div>
    </div>
  );
}
