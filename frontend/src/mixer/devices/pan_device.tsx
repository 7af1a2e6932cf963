// The pan device: the balance of what leaves it, its two channels' levels and the pan knob.
import { Knob } from "../../controls/knob";
import type { KnobSettings } from "../../controls/knob_model";
import { numberValue } from "../../modulation/control_value";
import { quantityFormat } from "../../vocabulary/value_formats";
import { LevelMeterBars } from "../meters/level_meter_bars";
import { gainScale } from "../meters/meter_scale_model";
import { findQuantity, ParamTargetable } from "./device_view";
import { PanBalanceMeter } from "./pan_balance_meter";
import { stereoReadings } from "./pan_device_model";
import type { DeviceViewProps } from "./param_wiring";
import "./pan_device.css";

export function PanDevice(props: DeviceViewProps) {
  const pan = () => findQuantity(props.params, "pan");
  const levels = () => stereoReadings(props.readings.outputData());
  const peaks = () => stereoReadings(props.readings.outputPeak());
  // Whole percents from full left to full right, whatever the parameter's own bounds.
  const settings = (): KnobSettings => ({ min: -100, max: 100, step: 1, format: quantityFormat(pan().format) });

  return (
    <div class="pan-device">
      <PanBalanceMeter left={levels()[0]} right={levels()[1]} />
      <div class="pan-device-level">
        <LevelMeterBars rms={levels()} peak={peaks()} range={gainScale} />
      </div>
      <ParamTargetable param={pan()} wiring={props.wiring} class="pan-device-knob">
        <Knob
          title="Pan"
          value={numberValue(props.wiring.driven(pan()), pan().value)}
          settings={settings()}
          bipolarCenter={0}
          onChange={(value, phase) => props.wiring.onChange(pan(), value, phase)}
        />
      </ParamTargetable>
    </div>
  );
}
