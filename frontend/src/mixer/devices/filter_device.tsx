// The filter: its mode, its response over frequency and the cutoff and resonance knobs that move it.
import { clampIndex } from "../../modulation/control_value";
import { createLocalParam, deviceClasses, DeviceKnob, DevicePicker, findPick, findQuantity } from "./device_view";
import { FilterResponse } from "./filter_response";
import type { DeviceViewProps } from "./param_wiring";
import "./filter_device.css";

const classes = deviceClasses("filter");

// Low-pass, high-pass, band-pass and notch, by mode index.
export const filterModeIcons = [
  "M2,5 H10 C14,5 14,13 22,13",
  "M2,13 C10,13 10,5 14,5 H22",
  "M2,13 C7,13 8,5 12,5 C16,5 17,13 22,13",
  "M2,5 C7,5 8,13 12,13 C16,13 17,5 22,5",
] as const;

function modeIcon(index: number) {
  const path = filterModeIcons[index];
  if (path === undefined) return undefined;
  return (
    <svg class="filter-device-mode-icon" viewBox="0 0 24 18" aria-hidden="true">
      <path d={path} />
    </svg>
  );
}

export function FilterDevice(props: DeviceViewProps) {
  const mode = () => findPick(props.params, "mode");
  const cutoffParam = () => findQuantity(props.params, "cutoff");
  const resonanceParam = () => findQuantity(props.params, "resonance");
  const cutoff = createLocalParam(props.wiring, cutoffParam);
  const resonance = createLocalParam(props.wiring, resonanceParam);
  // The resonance's reach is drawn only while modulation drives it.
  const resonanceSetting = () => {
    const setting = resonance.setting();
    return setting.value === undefined ? setting : { value: setting.value, range: undefined };
  };
  const modeIndex = () => clampIndex(mode().value, mode().labels.length);

  return (
    <div class="filter-device">
      <DevicePicker param={mode()} wiring={props.wiring} class="filter-device-mode" ariaLabel="Mode" icon={modeIcon} />
      <div class="filter-device-response">
        <FilterResponse
          mode={modeIndex()}
          cutoff={cutoff.setting()}
          resonance={resonanceSetting()}
          fmin={cutoffParam().min}
          fmax={cutoffParam().max}
          qmin={resonanceParam().min}
          qmax={resonanceParam().max}
          sampleRate={props.readings.sampleRate()}
          bypassed={props.bypassed}
        />
      </div>
      <DeviceKnob
        param={cutoffParam()}
        label="Cutoff"
        wiring={props.wiring}
        classes={classes}
        onChange={cutoff.onChange}
      />
      <DeviceKnob
        param={resonanceParam()}
        label="Resonance"
        wiring={props.wiring}
        classes={classes}
        onChange={resonance.onChange}
      />
    </div>
  );
}
