// The device kinds a channel can take: their add-menu group, their label and the data type each gives out
// for the type it receives. Pure.
import type { ChannelType, DeviceKind } from "../backend/protocol/values";
import { clipSearchScore } from "../editors/containers/clip_search";
import { monoType, notesType, stereoType } from "../stores/document/entries";
import { deviceKindLabels } from "../vocabulary/labels";
import { compareInLocale } from "../vocabulary/locale_order";

export type DeviceGroup = "Dynamics" | "Instruments" | "Modulation" | "Spectrum" | "Time" | "Tone" | "Utility";

// What a kind gives out for an input type, or undefined when it does not take that type.
type Output = (input: ChannelType) => ChannelType | undefined;

const sameAudio: Output = (input) => (input.type === "audio" ? input : undefined);
const stereoFromAudio: Output = (input) => (input.type === "audio" ? stereoType : undefined);
const monoFromNotes: Output = (input) => (input.type === "notes" ? monoType : undefined);
const stereoFromMono: Output = (input) => (input.type === "audio" && input.value === "mono" ? stereoType : undefined);

const kinds: Readonly<Record<DeviceKind, { group: DeviceGroup; output: Output }>> = {
  compressor: { group: "Dynamics", output: sameAudio },
  subtractive: { group: "Instruments", output: monoFromNotes },
  chorus: { group: "Modulation", output: sameAudio },
  flanger: { group: "Modulation", output: sameAudio },
  tremolo: { group: "Modulation", output: sameAudio },
  filter: { group: "Spectrum", output: sameAudio },
  delay: { group: "Time", output: sameAudio },
  distortion: { group: "Tone", output: sameAudio },
  bitcrusher: { group: "Tone", output: sameAudio },
  gain: { group: "Utility", output: sameAudio },
  pan: { group: "Utility", output: stereoFromAudio },
  to_stereo: { group: "Utility", output: stereoFromMono },
};

export interface DeviceEntry {
  kind: DeviceKind;
  label: string;
  group: DeviceGroup;
}

export function deviceOutputType(kind: DeviceKind, input: ChannelType): ChannelType | undefined {
  return kinds[kind].output(input);
}

// The kinds that take the type (every kind without one), by label.
export function devicesForType(type?: ChannelType): DeviceEntry[] {
  return (Object.keys(kinds) as DeviceKind[])
    .filter((kind) => type === undefined || deviceOutputType(kind, type) !== undefined)
    .map((kind) => ({ kind, label: deviceKindLabels[kind], group: kinds[kind].group }))
    .sort((a, b) => compareInLocale(a.label, b.label));
}

// The kinds that turn notes into audio.
export function instrumentDevices(): DeviceEntry[] {
  return devicesForType(notesType).filter((entry) => deviceOutputType(entry.kind, notesType)?.type === "audio");
}

// The entries whose label matches, best first, ties by label.
export function searchDevices(entries: readonly DeviceEntry[], query: string): DeviceEntry[] {
  const lowered = query.toLowerCase();
  return entries
    .map((entry) => ({ entry, score: clipSearchScore(entry.label.toLowerCase(), lowered) }))
    .filter((scored): scored is { entry: DeviceEntry; score: number } => scored.score !== undefined)
    .sort((a, b) => b.score - a.score || compareInLocale(a.entry.label, b.entry.label))
    .map((scored) => scored.entry);
}
