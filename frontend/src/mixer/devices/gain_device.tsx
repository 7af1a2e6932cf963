// The gain device: the level leaving it beside the fader that sets it.
import { Fader } from "../../controls/fader";
import { numberValue } from "../../modulation/control_value";
import { LevelMeter } from "../meters/level_meter";
import { fullScale, padReadings } from "../meters/meter_scale_model";
import { findQuantity, ParamTargetable } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./gain_device.css";

export function GainDevice(props: DeviceViewProps) {
  const gain = () => findQuantity(props.params, "gain");
  const channels = () => Math.max(1, props.readings.expectedChannels());
  return (
    <div class="gain-device">
      <LevelMeter
        rms={padReadings(props.readings.outputData(), channels())}
        peak={padReadings(props.readings.outputPeak(), channels())}
        range={fullScale}
      />
      <ParamTargetable param={gain()} wiring={props.wiring} class="gain-device-fader">
        <Fader
          title="Gain"
          value={numberValue(props.wiring.driven(gain()), gain().value)}
          range={fullScale}
          snapTo={0}
          snapThreshold={0.25}
          onChange={(value, phase) => props.wiring.onChange(gain(), value, phase)}
        />
      </ParamTargetable>
    </div>
  );
}
