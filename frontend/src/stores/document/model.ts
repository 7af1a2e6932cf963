// The window's document model and its conversion from the back end's document answer and updates. Pure: no
// Solid, no DOM; the store and the sync build on it.
import type {
  ChannelView,
  ClipState,
  ClipTree,
  DeviceParamView,
  DeviceView,
  DocumentProperties,
  DocumentView,
  DragScale,
  InputSettingView,
  InstanceView,
  ModulatorView,
  ValueFormat,
} from "../../backend/protocol/answers";
import type { DocumentUpdate } from "../../backend/protocol/events";
import type {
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
  ScalarValue,
  StepId,
} from "../../backend/protocol/values";

export type DeviceParam = {
  id: string;
  name: string;
  isPrimary: boolean;
  modulationShape: "linear" | "log";
} & (
  | {
      kind: "quantity";
      value: number;
      default: number;
      min: number;
      max: number;
      drag: DragScale;
      format: ValueFormat;
      modulation: unknown;
    }
  | { kind: "pick"; value: number; default: number; labels: string[] }
);

export interface Device {
  step: StepId;
  name: string;
  kind: DeviceKind;
  outputDataType: ChannelType;
  bypassed: boolean;
  label: string | null;
  params: DeviceParam[];
}

export interface MixerChannel {
  name: string | null;
  inputDataType: ChannelType;
  outputDataType: ChannelType;
  // In step order.
  devices: Device[];
}

export interface Clip {
  name: string | null;
  description: string;
  color: ClipColor;
  public: boolean;
  kind: ClipKind;
  inputsOrder: ClipInputId[];
  inputs: Record<ClipInputId, unknown>;
  coreInputs: unknown;
  inputSettings: Record<ClipInputId, InputSettingView>;
  // Set values of the core's inputs and of each instance's inputs.
  coreInputValues: { core: unknown; instance: Record<InstanceId, unknown> };
  core: unknown;
  patch: { modulators: Record<ModulatorId, ModulatorView>; order: ModulatorId[] };
  mixer: { channels: Record<ChannelId, MixerChannel>; channelsOrder: ChannelId[]; outputs: ChannelId[] };
  instances: Record<InstanceId, InstanceView>;
  connections: unknown;
}

export interface Folder {
  name: string;
  children: ClipTreeEntry[];
}

export interface DocumentPropertiesModel {
  name: string;
  authors: string[];
  description: string;
  sampleRate: DocumentProperties["sample_rate"];
  contextValues: Partial<Record<ContextKind, ScalarValue>>;
}

export interface ClipTreeModel {
  folders: Record<FolderId, Folder>;
  // The root's children in order.
  topLevel: ClipTreeEntry[];
}

export interface DocumentModel extends DocumentPropertiesModel, ClipTreeModel {
  clips: Record<ClipId, Clip>;
}

export interface DocumentModelUpdate {
  properties?: DocumentPropertiesModel;
  tree?: ClipTreeModel;
  // null: the clip was removed.
  clips: Record<ClipId, Clip | null>;
}

export class ClipStateInconsistent extends Error {
  override readonly name = "ClipStateInconsistent";
}

function heldEntries<T>(
  order: readonly string[],
  entries: Record<string, T>,
  what: "instance" | "modulator" | "channel" | "input",
): Record<string, T> {
  const held: Record<string, T> = {};
  for (const id of order) {
    const entry = Object.hasOwn(entries, id) ? entries[id] : undefined;
    if (entry === undefined || entry === null) {
      throw new ClipStateInconsistent(`clip state orders ${what} ${id} but doesn't hold it`);
    }
    held[id] = entry;
  }
  return held;
}

function convertParam(param: DeviceParamView): DeviceParam {
  const common = {
    id: param.id,
    name: param.name,
    isPrimary: param.is_primary,
    modulationShape: param.modulation_shape,
  };
  const kind = param.kind;
  if (kind.type === "pick") {
    return { ...common, kind: "pick", value: kind.index, default: kind.default, labels: kind.labels };
  }
  return {
    ...common,
    kind: "quantity",
    value: kind.value,
    default: kind.default,
    min: kind.min,
    max: kind.max,
    drag: kind.drag,
    format: kind.format,
    modulation: kind.modulation,
  };
}

function convertDevice(device: DeviceView): Device {
  return {
    step: device.step,
    name: device.name,
    kind: device.kind,
    outputDataType: device.output_data_type,
    bypassed: device.bypassed,
    label: device.label,
    params: device.params.map(convertParam),
  };
}

function convertChannel(channel: ChannelView): MixerChannel {
  return {
    name: channel.name,
    inputDataType: channel.input_data_type,
    outputDataType: channel.output_data_type,
    devices: channel.devices.map(convertDevice),
  };
}

function mapValues<T, U>(entries: Record<string, T>, convert: (value: T) => U): Record<string, U> {
  const converted: Record<string, U> = {};
  for (const [id, value] of Object.entries(entries)) converted[id] = convert(value);
  return converted;
}

// Fails with ClipStateInconsistent when an order list names an entry that the state lacks.
export function convertClip(state: ClipState): Clip {
  const clip = state.clip;
  const instances = heldEntries(clip.instances, state.instances, "instance");
  const modulators = heldEntries(state.patch.modulators, state.modulators, "modulator");
  const channels = heldEntries(state.mixer.channels, state.channels, "channel");
  const inputSettings = heldEntries(clip.inputs_order, state.inputs, "input");
  return {
    name: clip.name,
    description: clip.description,
    color: clip.color,
    public: clip.public,
    kind: clip.kind,
    inputsOrder: clip.inputs_order,
    inputs: clip.inputs,
    coreInputs: clip.core_inputs,
    inputSettings,
    coreInputValues: {
      core: clip.core_input_values,
      instance: mapValues(instances, (instance) => instance.input_values),
    },
    core: state.core,
    patch: { modulators, order: state.patch.modulators },
    mixer: {
      channels: mapValues(channels, convertChannel),
      channelsOrder: state.mixer.channels,
      outputs: state.mixer.outputs,
    },
    instances,
    connections: clip.connections,
  };
}

export function convertProperties(properties: DocumentProperties): DocumentPropertiesModel {
  const contextValues: Partial<Record<ContextKind, ScalarValue>> = {};
  for (const { context, value } of properties.context_values) contextValues[context] = value;
  return {
    name: properties.name,
    authors: properties.authors,
    description: properties.description,
    sampleRate: properties.sample_rate,
    contextValues,
  };
}

export function convertTree(tree: ClipTree): ClipTreeModel {
  const folders: Record<FolderId, Folder> = {};
  for (const [id, folder] of Object.entries(tree.folders)) {
    if (folder != null) folders[id] = folder;
  }
  return { folders, topLevel: tree.top_level };
}

export function convertDocument(view: DocumentView): DocumentModel {
  const clips: Record<ClipId, Clip> = {};
  for (const [id, state] of Object.entries(view.clips)) {
    if (state != null) clips[id] = convertClip(state);
  }
  return { ...convertProperties(view.properties), ...convertTree(view.tree), clips };
}

export function convertUpdate(update: DocumentUpdate): DocumentModelUpdate {
  const clips: Record<ClipId, Clip | null> = {};
  for (const [id, state] of Object.entries(update.clips)) clips[id] = state === null ? null : convertClip(state);
  return {
    ...(update.properties ? { properties: convertProperties(update.properties) } : {}),
    ...(update.tree ? { tree: convertTree(update.tree) } : {}),
    clips,
  };
}
