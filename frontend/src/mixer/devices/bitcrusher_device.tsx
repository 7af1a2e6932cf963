// The bitcrusher: a cycle of its crushed wave over the bits, rate and mix knobs that shape it.
import { BitcrusherWave } from "./bitcrusher_wave";
import { createLocalParam, deviceClasses, DeviceKnobs, findQuantity, useInputLevel } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./bitcrusher_device.css";

const classes = deviceClasses("bitcrusher");

export function BitcrusherDevice(props: DeviceViewProps) {
  const param = (id: string) => () => findQuantity(props.params, id);
  const bits = createLocalParam(props.wiring, param("bits"));
  const rate = createLocalParam(props.wiring, param("rate"));
  const mix = createLocalParam(props.wiring, param("mix"));
  const inputLevel = useInputLevel(() => props.readings.inputPeak());
  const controls = [
    { label: "Bits", id: "bits", local: bits },
    { label: "Rate", id: "rate", local: rate },
    { label: "Mix", id: "mix", local: mix },
  ];

  return (
    <div class="bitcrusher-device">
      <div class="bitcrusher-device-wave">
        <BitcrusherWave
          bits={bits.setting()}
          rate={rate.setting()}
          mix={mix.setting()}
          inputLevel={inputLevel()}
          bypassed={props.bypassed}
        />
      </div>
      <DeviceKnobs params={props.params} wiring={props.wiring} classes={classes} controls={controls} />
    </div>
  );
}
