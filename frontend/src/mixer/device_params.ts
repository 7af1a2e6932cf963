// The parameter identifiers of each device and modulator kind as the back end names them, and the rules that
// turn a device parameter into a control: its value type, stored value and bounds. Pure: no Solid, no DOM.
import type { DeviceKind, ScalarValue } from "../backend/protocol/values";
import { clampIndex } from "../modulation/control_value";
import type { DeviceParam } from "../stores/document/model";

function ids<const T extends readonly string[]>(...names: T): { readonly [K in T[number]]: K } {
  return Object.fromEntries(names.map((name) => [name, name])) as { readonly [K in T[number]]: K };
}

export const DEVICE_PARAM_IDS = {
  gain: ids("gain"),
  pan: ids("pan"),
  filter: ids("mode", "cutoff", "resonance"),
  subtractive: ids(
    "attack",
    "decay",
    "sustain",
    "release",
    "gain",
    "osc_kind",
    "pulse_width",
    "filter_mode",
    "cutoff",
    "resonance",
    "filter_env_amount",
    "filter_attack",
    "filter_decay",
    "filter_sustain",
    "filter_release",
  ),
  compressor: ids("threshold", "compression", "knee", "attack", "release", "makeup"),
  delay: ids("delay", "feedback", "mix"),
  chorus: ids("delay", "depth", "rate", "mix"),
  flanger: ids("delay", "depth", "rate", "feedback", "mix"),
  bitcrusher: ids("bits", "rate", "mix"),
  distortion: ids("type", "drive", "bias", "output", "mix"),
} as const;

// What a device reports back rather than takes.
export const DEVICE_METER_IDS = {
  compressor: ids("gain_reduction"),
} as const;

export const MODULATOR_PARAM_IDS = {
  lfo: ids("bipolar", "frequency"),
  random: ids("bipolar"),
} as const;

export function paramValueType(param: DeviceParam): "integer" | "decimal" {
  return param.kind === "pick" ? "integer" : "decimal";
}

// The value an edit of the parameter stores.
export function paramScalarValue(param: DeviceParam, value: number = param.value): ScalarValue {
  return param.kind === "pick" ? { type: "integer", value: Math.round(value) } : { type: "decimal", value };
}

export function paramBounds(param: DeviceParam): { min: number; max: number } {
  return param.kind === "pick" ? { min: 0, max: param.labels.length - 1 } : { min: param.min, max: param.max };
}

// The third waveform the subtractive oscillator lists, the only one with a pulse width.
const squareWaveform = 2;

// A subtractive device's pulse width does nothing unless its oscillator plays the square wave. A waveform
// without labels says nothing of what plays, so it leaves the pulse width alone.
export function isParamInert(kind: DeviceKind, params: readonly DeviceParam[], param: DeviceParam): boolean {
  const ids = DEVICE_PARAM_IDS.subtractive;
  if (kind !== "subtractive" || param.id !== ids.pulse_width) return false;
  const waveform = params.find((candidate) => candidate.id === ids.osc_kind);
  if (waveform?.kind !== "pick") return true;
  if (waveform.labels.length === 0) return false;
  return clampIndex(waveform.value, waveform.labels.length) !== squareWaveform;
}
