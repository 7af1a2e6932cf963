// The compressor: its transfer curve and gain reduction beside six knobs. The four knobs that shape the curve
// move it while dragged; attack and release don't show in it.
import { CompressorCurve } from "./compressor_curve";
import { createLocalParam, deviceClasses, DeviceKnobs, findQuantity, useInputLevel } from "./device_view";
import { GainReductionMeter } from "./gain_reduction_meter";
import type { DeviceViewProps } from "./param_wiring";
import "./compressor_device.css";

const classes = deviceClasses("compressor");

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
    { label: "Attack", id: "attack" },
    { label: "Release", id: "release" },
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
        <DeviceKnobs params={props.params} wiring={props.wiring} classes={classes} controls={controls} />
      </div>
    </div>
  );
}
