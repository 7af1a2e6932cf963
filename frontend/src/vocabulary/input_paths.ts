// How an input path reads: a chain of labelled segments from the clip to the value it addresses. Pure: reads
// the document model and the context registry.
import type { ClipId, CoreInputId, InputPath, InstanceId } from "../backend/protocol/values";
import { isRecord } from "../platform/narrow";
import { contextName } from "../stores/document/context_registry";
import type { Clip, DocumentModel } from "../stores/document/model";
import {
  channelName,
  clipName,
  contentType,
  deviceName,
  modulatorName,
  modulatorParamLabel,
  sameKindIndex,
} from "./labels";

export type SegmentRole = "input" | "clip" | "channel" | "device" | "parameter" | "modulator" | "unknown";

export interface LabelSegment {
  label: string;
  role: SegmentRole;
}

const unknownSegment: LabelSegment = { label: "Unknown", role: "unknown" };
const unknownParam: LabelSegment = { label: "Param", role: "parameter" };

function present(name: unknown): name is string {
  return typeof name === "string" && name !== "";
}

// A clip's name, else its kind's label: how a clip reads where no sibling numbering applies.
export function clipDisplayName(clip: Clip): string {
  return clipName(clip.name, clip.kind, { position: 0, count: 1 });
}

export function instanceClipId(clip: Clip, instance: InstanceId): ClipId | undefined {
  const played = clip.instances[instance]?.["clip"];
  return typeof played === "string" ? played : undefined;
}

export function instanceClip(clip: Clip, instance: InstanceId, document: DocumentModel): Clip | undefined {
  const id = instanceClipId(clip, instance);
  return id === undefined ? undefined : document.clips[id];
}

// A core input's declaration as the clip view carries it, when the core declares the input.
export function coreInputEntry(clip: Clip, input: CoreInputId): Record<string, unknown> | undefined {
  if (!isRecord(clip.coreInputs) || !Object.hasOwn(clip.coreInputs, input)) return undefined;
  const entry = clip.coreInputs[input];
  return isRecord(entry) ? entry : undefined;
}

function layerPosition(clip: Clip, input: CoreInputId): number {
  if (clip.kind !== "stack" || !isRecord(clip.core)) return -1;
  const layers = clip.core["layers"];
  if (!Array.isArray(layers)) return -1;
  return layers.findIndex((layer: unknown) => isRecord(layer) && layer["enabled_input"] === input);
}

export function coreInputName(clip: Clip, input: CoreInputId): string {
  const name = coreInputEntry(clip, input)?.["name"];
  if (present(name)) return name;
  const layer = layerPosition(clip, input);
  if (layer >= 0) return `Layer ${layer + 1} Enabled`;
  return input.charAt(0).toUpperCase() + input.slice(1);
}

function deviceParamSegments(clip: Clip, path: Extract<InputPath, { type: "device_param" }>): LabelSegment[] {
  const channel = clip.mixer.channels[path.channel];
  // A channel that is gone has no position to number it by.
  if (!channel) return [unknownSegment, unknownParam];
  const segments: LabelSegment[] = [
    { label: channelName(channel.name, clip.mixer.channelsOrder.indexOf(path.channel)), role: "channel" },
  ];
  const device = channel.devices.find((candidate) => candidate.step === path.step);
  if (device) segments.push({ label: deviceName(device.label, device.name, device.kind), role: "device" });
  const param = device?.params.find((candidate) => candidate.id === path.param);
  segments.push(present(param?.name) ? { label: param.name, role: "parameter" } : unknownParam);
  return segments;
}

function modulatorParamSegments(clip: Clip, path: Extract<InputPath, { type: "modulator_param" }>): LabelSegment[] {
  const modulator = clip.patch.modulators[path.modulator];
  if (!modulator) return [unknownSegment, unknownParam];
  const kind = contentType(modulator.content);
  const of = (id: string) => clip.patch.modulators[id]?.content;
  const index = sameKindIndex(clip.patch.order, of, path.modulator);
  return [
    { label: modulatorName(modulator.name, kind, index), role: "modulator" },
    { label: modulatorParamLabel(kind, path.param), role: "parameter" },
  ];
}

export function inputPathSegments(clip: Clip | undefined, path: InputPath, document: DocumentModel): LabelSegment[] {
  if (!clip) return [unknownSegment];
  switch (path.type) {
    case "core_input":
      return [{ label: coreInputName(clip, path.input), role: "input" }];
    case "instance_input": {
      const played = instanceClip(clip, path.instance, document);
      if (!played) return [unknownSegment];
      const definition = played.inputs[path.input];
      const name = isRecord(definition) ? definition["name"] : undefined;
      return [
        { label: clipDisplayName(played), role: "clip" },
        { label: present(name) ? name : "Input", role: "input" },
      ];
    }
    case "instance_context": {
      const played = instanceClip(clip, path.instance, document);
      if (!played) return [unknownSegment];
      return [
        { label: clipDisplayName(played), role: "clip" },
        { label: contextName(path.context), role: "input" },
      ];
    }
    case "device_param":
      return deviceParamSegments(clip, path);
    case "modulator_param":
      return modulatorParamSegments(clip, path);
    default:
      // A path of a kind this front end doesn't know names nothing it can show.
      return [unknownSegment];
  }
}

export function segmentsLabel(segments: readonly LabelSegment[]): string {
  return segments.map((segment) => segment.label).join(" → ");
}

export function inputPathLabel(clip: Clip | undefined, path: InputPath, document: DocumentModel): string {
  return segmentsLabel(inputPathSegments(clip, path, document));
}
