// The distortion: its type, its transfer curve and the drive, bias, output and mix knobs that shape it.
import { clampIndex } from "../../modulation/control_value";
import {
  createLocalParam,
  deviceClasses,
  DeviceKnob,
  DevicePicker,
  findPick,
  findQuantity,
  useInputLevel,
} from "./device_view";
import { DistortionCurve } from "./distortion_curve";
import { typeIconPoints } from "./distortion_curve_model";
import type { DeviceViewProps } from "./param_wiring";
import "./distortion_device.css";

const classes = deviceClasses("distortion");

function typeIcon(index: number) {
  const points = typeIconPoints(index);
  if (points === undefined) return undefined;
  return (
    <svg class="distortion-device-type-icon" viewBox="0 0 24 18" aria-hidden="true">
      <polyline points={points} />
    </svg>
  );
}

export function DistortionDevice(props: DeviceViewProps) {
  const type = () => findPick(props.params, "type");
  const param = (id: string) => () => findQuantity(props.params, id);
  const drive = createLocalParam(props.wiring, param("drive"));
  const bias = createLocalParam(props.wiring, param("bias"));
  const output = createLocalParam(props.wiring, param("output"));
  const mix = createLocalParam(props.wiring, param("mix"));
  const inputLevel = useInputLevel(() => props.readings.inputPeak());
  const typeIndex = () => clampIndex(type().value, type().labels.length);

  return (
    <div class="distortion-device">
      <DevicePicker
        param={type()}
        wiring={props.wiring}
        class="distortion-device-type"
        ariaLabel="Type"
        icon={typeIcon}
      />
      <div class="distortion-device-curve">
        <DistortionCurve
          type={typeIndex()}
          typeLabel={type().labels[typeIndex()] ?? ""}
          drive={drive.setting()}
          bias={bias.setting()}
          output={output.setting()}
          mix={mix.setting()}
          inputLevel={inputLevel()}
          bypassed={props.bypassed}
        />
      </div>
      <DeviceKnob
        param={param("drive")()}
        label="Drive"
        wiring={props.wiring}
        classes={classes}
        onChange={drive.onChange}
      />
      <DeviceKnob
        param={param("bias")()}
        label="Bias"
        wiring={props.wiring}
        classes={classes}
        onChange={bias.onChange}
        bipolarCenter={0}
      />
      <DeviceKnob
        param={param("output")()}
        label="Output"
        wiring={props.wiring}
        classes={classes}
        onChange={output.onChange}
      />
      <DeviceKnob
        param={param("mix")()}
        label="Mix"
        wiring={props.wiring}
        classes={classes}
        onChange={mix.onChange}
      />
    </div>
  );
}
