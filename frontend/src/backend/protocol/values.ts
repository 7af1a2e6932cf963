// The value types that requests carry, spelled as the back end reads them. Identifiers are UUID texts
// (hyphenated, as the front end makes them) except where a type says otherwise.

export type ProjectId = string;
export type ClipId = string;
export type FolderId = string;
export type AssetId = string;
export type InstanceId = string;
export type ClipInputId = string;
export type ModulatorId = string;
export type ChannelId = string;
export type StepId = string;
export type NoteId = string;
export type LaneId = string;
// Names the back end declares; any text, the empty one included.
export type CoreInputId = string;
export type DeviceParamId = string;
export type ModulatorParamId = string;
export type OutputId = string;
// A playing voice's serial number, given by the back end.
export type VoiceId = number;

export type ContextKind = "tempo";
export type InputKind = "bool" | "integer" | "decimal";
export type ModulatorKind = "random" | "lfo";
export type DeviceKind =
  | "gain"
  | "compressor"
  | "filter"
  | "distortion"
  | "bitcrusher"
  | "chorus"
  | "flanger"
  | "delay"
  | "tremolo"
  | "pan"
  | "to_stereo"
  | "subtractive";
// The document's sample rate is sent as text, never as a number.
export type SampleRate = "44100" | "48000" | "88200" | "96000";

// `integer` must be a whole number in the signed 32-bit range; `decimal` any finite number.
export type ScalarValue =
  | { type: "bool"; value: boolean }
  | { type: "integer"; value: number }
  | { type: "decimal"; value: number };

export type InputPath =
  | { type: "core_input"; input: CoreInputId }
  | { type: "instance_input"; instance: InstanceId; input: ClipInputId }
  | { type: "instance_context"; instance: InstanceId; context: ContextKind }
  | { type: "device_param"; channel: ChannelId; step: StepId; param: DeviceParamId }
  | { type: "modulator_param"; modulator: ModulatorId; param: ModulatorParamId };

export type Source =
  | { type: "input"; input: ClipInputId }
  | { type: "modulator"; modulator: ModulatorId }
  | { type: "context"; context: ContextKind };

export type ChannelSource =
  | { type: "core_output"; output: OutputId }
  | { type: "instance_output"; instance: InstanceId; output: OutputId };

export type ModulationMapping = { type: "bool" } | { type: "number"; depth: number };

export type ClipTreeEntry = { type: "clip"; id: ClipId } | { type: "folder"; id: FolderId };

export type ClipKind = "audio" | "stack" | "choice" | "sequence" | "loop" | "notes" | "timeline";

export type NewClipArgs =
  | { kind: "audio"; asset_id: AssetId }
  | { kind: "sequence" }
  | { kind: "choice" }
  | { kind: "loop" }
  | { kind: "stack" }
  | { kind: "notes" }
  | { kind: "timeline" };

// An index into the front end's clip palette, 0 to 255.
export interface ClipColor {
  palette_index: number;
}

export type LoadMode = { type: "in_memory" } | { type: "stream"; prefetch_ms: number };
export type LoopMode = { type: "forever" } | { type: "count" };
export type ChoiceMode = { type: "selection" } | { type: "random" };
export type ChannelType = { type: "audio"; value: "mono" | "stereo" } | { type: "notes" };

export type InputSetting =
  | { type: "bipolar"; value: boolean }
  | { type: "default"; value: ScalarValue }
  | { type: "min"; value: ScalarValue }
  | { type: "max"; value: ScalarValue };

export interface OutputDevice {
  id: string;
  name: string;
}
