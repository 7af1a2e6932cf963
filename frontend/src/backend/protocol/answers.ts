// The `data` of a query's ok reply, tagged by "type". Parts whose detail only one reader needs (diagnostics,
// load failures, instance cores, process views) are left `unknown` here and typed by that reader.
import type {
  AssetId,
  ChannelId,
  ChannelType,
  ClipColor,
  ClipId,
  ClipInputId,
  ClipKind,
  ClipTreeEntry,
  ContextKind,
  DeviceKind,
  FolderId,
  InstanceId,
  ModulatorId,
  ProjectId,
  ScalarValue,
  StepId,
} from "./values";

export type ValueFormat =
  | { type: "plain" }
  | { type: "unit"; label: string }
  | { type: "compression_ratio" }
  | { type: "factor" }
  | { type: "semitones" };

// How a vertical drag moves a number: what number inputs, parameters and modulation depths carry as `drag`.
export interface DragScale {
  scale: "linear" | "log";
  // The step dragged values snap to.
  interval: number;
  // Pixels per unit for "linear", pixels per doubling for "log".
  rate: number;
}

export type DeviceParamKind =
  | {
      type: "quantity";
      value: number;
      default: number;
      min: number;
      max: number;
      drag: DragScale;
      format: ValueFormat;
      modulation: unknown;
    }
  | { type: "pick"; index: number; default: number; labels: string[] };

export interface DeviceParamView {
  id: string;
  name: string;
  is_primary: boolean;
  modulation_shape: "linear" | "log";
  kind: DeviceParamKind;
}

export interface DeviceView {
  step: StepId;
  name: string;
  kind: DeviceKind;
  output_data_type: ChannelType;
  bypassed: boolean;
  label: string | null;
  params: DeviceParamView[];
}

export interface ChannelView {
  name: string | null;
  input_data_type: ChannelType;
  output_data_type: ChannelType;
  devices: DeviceView[];
}

export interface ClipView {
  name: string | null;
  description: string;
  color: ClipColor;
  public: boolean;
  kind: ClipKind;
  inputs_order: ClipInputId[];
  // The clip's input definitions by identifier.
  inputs: Record<ClipInputId, unknown>;
  // The core's inputs by core input identifier.
  core_inputs: unknown;
  core_input_values: unknown;
  instances: InstanceId[];
  // What sets and modulates each input.
  connections: unknown;
}

// An instance of another clip held by this clip's core.
export interface InstanceView {
  input_values: unknown;
  [member: string]: unknown;
}

export interface ModulatorView {
  name: string | null;
  content: unknown;
  [member: string]: unknown;
}

// The setting record of one of the clip's own inputs: the value kind with its span.
export interface InputSettingView {
  name: string | null;
  // What the input is for, shown to whoever plays the clip; read as empty when absent.
  description?: string;
  content: unknown;
}

// Every identifier that an order list (`clip.instances`, `clip.inputs_order`, `patch.modulators`,
// `mixer.channels`) names has its entry in the matching object.
export interface ClipState {
  clip: ClipView;
  instances: Record<InstanceId, InstanceView>;
  // The clip core as sent, by kind.
  core: unknown;
  patch: { modulators: ModulatorId[] };
  modulators: Record<ModulatorId, ModulatorView>;
  mixer: { channels: ChannelId[]; outputs: ChannelId[] };
  channels: Record<ChannelId, ChannelView>;
  inputs: Record<ClipInputId, InputSettingView>;
}

export interface DocumentProperties {
  name: string;
  authors: string[];
  description: string;
  // Hertz.
  sample_rate: number;
  context_values: { context: ContextKind; value: ScalarValue }[];
}

export interface ClipTree {
  folders: Record<FolderId, { name: string; children: ClipTreeEntry[] }>;
  top_level: ClipTreeEntry[];
}

export interface DocumentView {
  properties: DocumentProperties;
  tree: ClipTree;
  clips: Record<ClipId, ClipState>;
}

export type ClipboardContent =
  | { type: "foreign" }
  | { type: "other_format"; format: number; supported: number }
  | { type: "unreadable"; reason: string }
  | { type: "devices"; kinds: DeviceKind[]; refusal: string | null };

export interface AudioFolder {
  name: string;
  folders: AudioFolder[];
  files: string[];
}

export type AudioImport =
  | { kind: "file" }
  | { kind: "folder"; folder: AudioFolder; skipped: { path: string; reason: string }[] }
  | { kind: "unsupported" };

export interface AudioEngineState {
  project: ProjectId | null;
  voice_count: number;
  sample_rate: number | null;
  buffer_size: number | null;
  error: { message: string; remedy: "use_system_default_device" | "use_device_buffer_size" | null } | null;
  pending_sample_rate: number | null;
  load_failures: unknown[];
}

export type DistributionChannel = "alpha" | "beta" | "stable";

export interface Settings {
  default_authors: string[];
  // null: the system's default device.
  output_device: { id: string; name: string } | null;
  // null: the device's own buffer size.
  buffer_size: number | null;
  // Set when the settings file could not be read at start: changes are then kept in memory only.
  unsaved_reason: string | null;
}

export interface OutputDeviceInfo {
  id: string;
  name: string;
  sample_rate: number | null;
  sample_rates: number[];
  buffer_sizes: number[];
}

// Bounds of a stretch of time: `min` and `max` null when unbounded.
export interface TimeBound {
  min: number | null;
  max: number | null;
  domain: { type: "seconds" } | { type: "beats"; tempo: number };
}

export interface Extent {
  head: TimeBound;
  tail_start: TimeBound;
  tail_end: TimeBound;
}

// `because`: the diagnostic record that made the value unknown.
export type Knowable<T> = { type: "known"; value: T } | { type: "unknown"; because: unknown };

// `tempi` maps each tempo number of the child's timing to one of the parent's.
export interface InstanceTiming {
  timing: number;
  tempi: Record<string, number>;
  extent: Knowable<Extent>;
}

// A bound that is not a finite number arrives as null.
export interface TempoRange {
  min_bpm: number | null;
  max_bpm: number | null;
}

export interface ClipTimings {
  clips: Record<ClipId, Knowable<number>>;
  timings: Record<
    string,
    {
      own: Knowable<Extent>;
      clock: Knowable<number> | null;
      instances: Record<InstanceId, Knowable<InstanceTiming>>;
    }
  >;
  tempi: Record<string, TempoRange>;
}

export interface Diagnostic {
  severity: "error" | "warning";
  location: unknown;
  kind: unknown;
  [member: string]: unknown;
}

export interface ClipContexts {
  clip: ClipId;
  needs: ContextKind[];
  provides: ContextKind[];
}

// A context as the window's registry holds it: `input` is its input definition (with `name`,
// `default_value` and span), `source` the content that a context source has.
export interface ContextDefinition {
  context: ContextKind;
  input: { name: string; default_value: unknown; [member: string]: unknown };
  source: unknown;
}

export interface HistoryLabels {
  undo: string | null;
  redo: string | null;
}

export interface ChannelUpmix {
  clip: ClipId;
  channel: ChannelId;
  from: unknown;
  [member: string]: unknown;
}

export type QueryAnswer =
  | { type: "document"; document: DocumentView; revision: number }
  | { type: "revision"; revision: number }
  | { type: "view_state"; view_state: { expanded_folders: FolderId[] } }
  | { type: "input_path_name"; name: string | null }
  | { type: "path"; path: string | null }
  | { type: "display_name"; name: string }
  | { type: "dirty"; dirty: boolean }
  | { type: "history"; labels: HistoryLabels }
  | { type: "clipboard_content"; content: ClipboardContent }
  | { type: "clipboard_text"; text: string }
  | { type: "diagnostics"; diagnostics: Diagnostic[] }
  | { type: "channel_upmixes"; upmixes: ChannelUpmix[] }
  | { type: "clip_contexts"; contexts: ClipContexts[] }
  | { type: "clip_timings"; timings: ClipTimings }
  | { type: "handed_tempo"; tempo: TempoRange | null }
  | { type: "failed_asset_scans"; assets: AssetId[] }
  | { type: "audio_peaks"; peaks: { min: number; max: number }[] }
  | { type: "audio_import"; import: AudioImport }
  | { type: "audio_extensions"; extensions: string[] }
  | { type: "audio_engine"; audio_engine: AudioEngineState }
  | { type: "recents"; recents: { name: string; path: string; available: boolean }[] }
  | { type: "examples"; examples: { name: string; path: string }[] }
  | { type: "distribution_channel"; channel: DistributionChannel | null }
  | { type: "vessik_version"; version: string }
  | { type: "contexts"; contexts: ContextDefinition[] }
  | { type: "settings"; settings: Settings }
  | { type: "output_devices"; devices: OutputDeviceInfo[]; default_device: string | null };

export type QueryAnswerType = QueryAnswer["type"];
export type QueryAnswerOf<T extends QueryAnswerType> = Extract<QueryAnswer, { type: T }>;
