// What the settings window's three selects offer, select and allow, from the settings, the device list and
// the engine's state; plain functions of those values, so every case is a table row.
import type { AudioEngineState, OutputDeviceInfo, Settings } from "../../backend/protocol/answers";
import { rateText } from "../../vocabulary/value_formats";

export interface DeviceList {
  devices: OutputDeviceInfo[];
  default_device: string | null;
}

export type EngineRates = Pick<AudioEngineState, "pending_sample_rate" | "sample_rate" | "buffer_size">;

export interface SettingsInputs {
  settings: Settings | null;
  // null until loaded.
  devices: DeviceList | null;
  engine: EngineRates | null;
}

// `separator` draws a line between options; it cannot be chosen.
export type SelectEntry = { value: string; text: string } | { separator: true };

export interface SelectView {
  entries: SelectEntry[];
  selected: string;
  disabled: boolean;
}

export function bufferSizeText(frames: number, rate: number | null): string {
  const samples = `${frames} samples`;
  return rate === null ? samples : `${samples} (${((frames / rate) * 1000).toFixed(1)} ms)`;
}

function chosenDevice(inputs: SettingsInputs) {
  return inputs.settings?.output_device ?? null;
}

export function isChosenDeviceMissing(inputs: SettingsInputs): boolean {
  const chosen = chosenDevice(inputs);
  const list = inputs.devices;
  return chosen !== null && list !== null && !list.devices.some((device) => device.id === chosen.id);
}

// The device audio plays on: the chosen one, else the system's default; null when it is not listed.
export function effectiveDevice(inputs: SettingsInputs): OutputDeviceInfo | null {
  const list = inputs.devices;
  if (list === null) return null;
  const id = chosenDevice(inputs)?.id ?? list.default_device;
  return list.devices.find((device) => device.id === id) ?? null;
}

export function shownSampleRate(inputs: SettingsInputs): number | null {
  return inputs.engine?.pending_sample_rate ?? effectiveDevice(inputs)?.sample_rate ?? null;
}

function ascendingWith(values: readonly number[], extra: number | null | undefined): number[] {
  const all = extra === null || extra === undefined || values.includes(extra) ? [...values] : [...values, extra];
  return all.sort((a, b) => a - b);
}

export function outputDeviceSelect(inputs: SettingsInputs): SelectView {
  const list = inputs.devices;
  const chosen = chosenDevice(inputs);
  const defaultName = list?.devices.find((device) => device.id === list.default_device)?.name;
  const entries: SelectEntry[] = [
    { value: "", text: defaultName === undefined ? "System default" : `System default (${defaultName})` },
    ...(list?.devices ?? []).map((device) => ({ value: device.id, text: device.name })),
  ];
  const missing = isChosenDeviceMissing(inputs);
  if (missing && chosen) entries.push({ value: chosen.id, text: `${chosen.name} (not connected)` });
  return { entries, selected: chosen?.id ?? "", disabled: inputs.settings === null || list === null };
}

export function sampleRateSelect(inputs: SettingsInputs): SelectView {
  const device = effectiveDevice(inputs);
  const pending = inputs.engine?.pending_sample_rate ?? null;
  const rates = device ? ascendingWith(device.sample_rates, device.sample_rate) : [];
  const entries = rates.map((rate) => ({
    value: String(rate),
    text: rate === pending && rate !== device?.sample_rate ? `${rateText(rate)} (when audio starts)` : rateText(rate),
  }));
  const shown = shownSampleRate(inputs);
  return { entries, selected: shown === null ? "" : String(shown), disabled: device === null };
}

export function bufferSizeSelect(inputs: SettingsInputs): SelectView {
  const stored = inputs.settings?.buffer_size ?? null;
  const sizes = ascendingWith(effectiveDevice(inputs)?.buffer_sizes ?? [], stored);
  const rate = shownSampleRate(inputs);
  const entries: SelectEntry[] = [{ value: "", text: "Device default" }];
  if (sizes.length > 0) {
    entries.push({ separator: true });
    for (const size of sizes) entries.push({ value: String(size), text: bufferSizeText(size, rate) });
  }
  return { entries, selected: stored === null ? "" : String(stored), disabled: inputs.settings === null };
}

// The note under the buffer size: what the running engine uses, while it runs.
export function runningNote(engine: EngineRates | null): string | null {
  if (engine === null || engine.buffer_size === null) return null;
  return `Running at ${bufferSizeText(engine.buffer_size, engine.sample_rate)}`;
}
