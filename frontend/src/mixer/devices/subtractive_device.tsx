// The subtractive synthesiser's panel: oscillator and filter in one column, the amp and filter envelopes in
// the other.
import { For, type JSX } from "solid-js";
import { isParamInert } from "../device_params";
import { DeviceKnob, DevicePicker, findPick, findQuantity, type ControlClasses } from "./device_view";
import type { DeviceViewProps } from "./param_wiring";
import "./subtractive_device.css";

const classes: ControlClasses = {
  knob: "subtractive-device-knob",
  control: "subtractive-device-knob-cell",
  label: "subtractive-device-knob-label",
};
const inertClasses: ControlClasses = { ...classes, control: `${classes.control} subtractive-device-inert` };

// Sine, saw, square, triangle and noise, by waveform index.
export const waveformIcons = [
  "M2 12c2.5-6 5-6 7 0s4.5 6 7 0 4.5-6 6-3",
  "M2 17 8 6 8 17 14 6 14 17 20 6",
  "M2 8h6v9h6V8h6v9",
  "M2 17 7 6 12 17 17 6 22 17",
  "M2 12 4 6 6 16 8 9 10 18 12 7 14 14 16 5 18 15 20 10 22 13",
] as const;

// Low-pass, high-pass, band-pass and notch, by mode index.
export const filterModeIcons = [
  "M2 7h10c5 0 5 10 10 10",
  "M2 17c5 0 5-10 10-10h10",
  "M2 17c5 0 6-10 10-10s5 10 10 10",
  "M2 7c5 0 6 10 10 10s5-10 10-10",
] as const;

const iconOf = (paths: readonly string[]) => (index: number) => {
  const path = paths[index];
  if (path === undefined) return undefined;
  return (
    <svg
      class="subtractive-device-icon"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      <path d={path} />
    </svg>
  );
};

const envelopeLabels = ["Atk", "Dcy", "Sus", "Rel"];

export function SubtractiveDevice(props: DeviceViewProps) {
  const knob = (label: string, id: string, extra: { bipolarCenter?: number; inert?: () => boolean } = {}) => (
    <DeviceKnob
      param={findQuantity(props.params, id)}
      label={label}
      wiring={props.wiring}
      classes={extra.inert?.() ? inertClasses : classes}
      bipolarCenter={extra.bipolarCenter}
      disabled={extra.inert?.()}
    />
  );
  const picker = (label: string, id: string, icons: readonly string[]) => (
    <div class="subtractive-device-icon-row-wrap">
      <DevicePicker
        param={findPick(props.params, id)}
        wiring={props.wiring}
        class="subtractive-device-icon-row"
        ariaLabel={label}
        icon={iconOf(icons)}
      />
      <span class="subtractive-device-knob-label">{label}</span>
    </div>
  );
  const envelope = (ids: readonly string[]) => (
    <div class="subtractive-device-adsr-row">
      <For each={ids}>{(id, index) => knob(envelopeLabels[index()] as string, id)}</For>
    </div>
  );
  const row = (heading: string, border: boolean, content: JSX.Element) => (
    <div classList={{ "subtractive-device-row": true, "subtractive-device-row-border": border }}>
      <h4 class="subtractive-device-row-heading">{heading}</h4>
      <div class="subtractive-device-row-content">{content}</div>
    </div>
  );
  const pulseInert = () => isParamInert("subtractive", props.params, findQuantity(props.params, "pulse_width"));

  return (
    <div class="subtractive-device">
      <div class="subtractive-device-column">
        {row(
          "Oscillator",
          true,
          <>
            {picker("Waveform", "osc_kind", waveformIcons)}
            {knob("P. Width", "pulse_width", { inert: pulseInert })}
          </>,
        )}
        {row(
          "Filter",
          false,
          <>
            {picker("Mode", "filter_mode", filterModeIcons)}
            <div class="subtractive-device-knobs-inline">
              {knob("Cutoff", "cutoff")}
              {knob("Res.", "resonance")}
            </div>
          </>,
        )}
      </div>
      <div class="subtractive-device-column">
        {row(
          "Amp Envelope",
          true,
          <>
            {knob("Gain", "gain")}
            {envelope(["attack", "decay", "sustain", "release"])}
          </>,
        )}
        {row(
          "Filter Envelope",
          false,
          <>
            {knob("Amount", "filter_env_amount", { bipolarCenter: 0 })}
            {envelope(["filter_attack", "filter_decay", "filter_sustain", "filter_release"])}
          </>,
        )}
      </div>
    </div>
  );
}
