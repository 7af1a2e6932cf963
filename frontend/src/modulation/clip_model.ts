// Reads a clip's modulation: the entry of a target, its sources as controls show them, the bounds, drag,
// default and depth control of a target's input, stored values, and the range a driven or modulated target
// reaches. Pure: reads the document model and the context registry; what the clip's view sends in unexpected
// shapes reads as absent.
import isEqual from "lodash-es/isEqual";
import type {
  ClipId,
  ContextKind,
  InputPath,
  ModulationMapping,
  ScalarValue,
  Source,
} from "../backend/protocol/values";
import { isRecord } from "../platform/narrow";
import { contextKinds } from "../stores/document/context_registry";
import type { Clip, DeviceParam, DocumentModel } from "../stores/document/model";
import type { OpenSource } from "../stores/document/open_contexts";
import { contentType } from "../vocabulary/labels";
import { inputDefinition, modulatedRange, spanRange, type ModulationShape } from "../vocabulary/modulation_rules";
import { sourceContent, sourceKey, sourceKind, sourceName, sourceParts } from "../vocabulary/sources";
import { formatAmount, plainFormat, type AmountFormat } from "../vocabulary/value_formats";
import type { Driven, SourceInfo, ValueRange } from "./control_value";

export interface ModulationSource {
  source: Source;
  mapping: ModulationMapping;
}

export interface ModulationEntry {
  target: InputPath;
  sources: ModulationSource[];
  base: Source | null;
}

export interface ModulationTerm {
  op: "+" | "×" | "and";
  by: SourceInfo;
  // The depth in the target's depth format; none for an on/off mapping.
  depth?: string;
}

// How a target's modulation depth is set: its bounds, the depth a new mapping starts from and its format.
export interface DepthControl {
  min?: number | null;
  max?: number | null;
  default?: number | null;
  format: AmountFormat;
  [member: string]: unknown;
}

export interface InputTraits {
  min?: number | null;
  max?: number | null;
  drag?: unknown;
  default_value?: ScalarValue;
  modulation?: DepthControl | null;
}

export function isScalarValue(value: unknown): value is ScalarValue {
  if (!isRecord(value)) return false;
  const type = value["type"];
  if (type === "bool") return typeof value["value"] === "boolean";
  return (type === "integer" || type === "decimal") && typeof value["value"] === "number";
}

export function modulationEntries(clip: Clip | undefined): ModulationEntry[] {
  const connections = clip?.connections;
  if (!isRecord(connections) || !Array.isArray(connections["modulations"])) return [];
  return (connections["modulations"] as unknown[]).filter(
    (entry): entry is ModulationEntry =>
      isRecord(entry) && isRecord(entry["target"]) && Array.isArray(entry["sources"]),
  );
}

// The entry whose target equals the given one field by field.
export function modulationEntry(clip: Clip | undefined, target: InputPath): ModulationEntry | undefined {
  return modulationEntries(clip).find((entry) => isEqual(entry.target, target));
}

function contextExists(context: ContextKind): boolean {
  return contextKinds().includes(context);
}

export function sourceExists(clip: Clip, source: Source): boolean {
  switch (source.type) {
    case "input":
      return Object.hasOwn(clip.inputSettings, source.input);
    case "modulator":
      return Object.hasOwn(clip.patch.modulators, source.modulator);
    case "context":
      return contextExists(source.context);
  }
}

export function sourceInfo(clip: Clip, clipId: ClipId, source: Source, openSource?: OpenSource): SourceInfo {
  const [origin] = sourceParts(source);
  const key = sourceKey(source);
  if (!sourceExists(clip, source)) return { key, origin, name: `a missing ${origin}` };
  const info: SourceInfo = { key, origin, name: sourceName(clip, source) };
  const kind = sourceKind(clip, source);
  if (kind !== null) info.kind = kind;
  if (openSource) info.open = () => openSource(clipId, source);
  return info;
}

function deviceParam(clip: Clip, target: Extract<InputPath, { type: "device_param" }>): DeviceParam | undefined {
  const device = clip.mixer.channels[target.channel]?.devices.find((candidate) => candidate.step === target.step);
  return device?.params.find((param) => param.id === target.param);
}

function asDepthControl(value: unknown): DepthControl | undefined {
  return isRecord(value) && isRecord(value["format"]) ? (value as unknown as DepthControl) : undefined;
}

export function inputTraits(clip: Clip, target: InputPath, document: DocumentModel): InputTraits | undefined {
  const definition = inputDefinition(clip, target, document);
  if (!definition) return undefined;
  const traits: InputTraits = {};
  if (typeof definition.min === "number" || definition.min === null) traits.min = definition.min;
  if (typeof definition.max === "number" || definition.max === null) traits.max = definition.max;
  if (definition["drag"] !== undefined) traits.drag = definition["drag"];
  if (isScalarValue(definition.default_value)) traits.default_value = definition.default_value;
  const modulation = asDepthControl(definition["modulation"]);
  if (modulation) traits.modulation = modulation;
  return traits;
}

export function depthControl(clip: Clip, target: InputPath, document: DocumentModel): DepthControl | undefined {
  if (target.type === "device_param") {
    const param = deviceParam(clip, target);
    return param?.kind === "quantity" ? asDepthControl(param.modulation) : undefined;
  }
  return inputTraits(clip, target, document)?.modulation ?? undefined;
}

export function modulationShape(clip: Clip, target: InputPath): ModulationShape {
  return target.type === "device_param" ? (deviceParam(clip, target)?.modulationShape ?? "linear") : "linear";
}

export function modulationTerms(
  clip: Clip,
  clipId: ClipId,
  target: InputPath,
  document: DocumentModel,
  openSource?: OpenSource,
): ModulationTerm[] {
  const entry = modulationEntry(clip, target);
  if (!entry) return [];
  const format = depthControl(clip, target, document)?.format ?? plainFormat;
  return entry.sources.map(({ source, mapping }): ModulationTerm => {
    const by = sourceInfo(clip, clipId, source, openSource);
    if (mapping.type === "bool") return { op: "and", by };
    return { op: format.type === "factor" ? "×" : "+", by, depth: formatAmount(format, mapping.depth, 2) };
  });
}

function storedIn(values: unknown, key: string): ScalarValue | undefined {
  if (!isRecord(values) || !Object.hasOwn(values, key)) return undefined;
  const value = values[key];
  return isScalarValue(value) ? value : undefined;
}

// Instances carry their context values as [context, value] pairs.
function storedContext(pairs: unknown, context: ContextKind): ScalarValue | undefined {
  if (!Array.isArray(pairs)) return undefined;
  for (const pair of pairs as unknown[]) {
    if (Array.isArray(pair) && pair[0] === context && isScalarValue(pair[1])) return pair[1];
  }
  return undefined;
}

export function storedInputValue(clip: Clip, target: InputPath): ScalarValue | undefined {
  switch (target.type) {
    case "core_input":
      return storedIn(clip.coreInputValues.core, target.input);
    case "instance_input":
      return storedIn(clip.coreInputValues.instance[target.instance], target.input);
    case "instance_context":
      return storedContext(clip.instances[target.instance]?.["context_values"], target.context);
    default:
      return undefined;
  }
}

// The values a target driven by its base receives, or just the driver when the base is no number input.
export function drivenBy(
  clip: Clip,
  clipId: ClipId,
  target: InputPath,
  bounds: { min: number | undefined; max: number | undefined; integer: boolean },
  openSource?: OpenSource,
): Driven | undefined {
  const base = modulationEntry(clip, target)?.base;
  if (!base) return undefined;
  const by = sourceInfo(clip, clipId, base, openSource);
  const content = sourceExists(clip, base) ? sourceContent(clip, base) : undefined;
  const type = contentType(content);
  if (type !== "integer_input" && type !== "decimal_input") return { by };
  const fields = content as { min?: unknown; max?: unknown };
  const [min, max] = spanRange(Number(fields.min), Number(fields.max), bounds.min, bounds.max, bounds.integer);
  return { by, range: { min, max } };
}

export interface ReachInputs {
  value: number;
  min: number | undefined;
  max: number | undefined;
  // The depth a source's "number" mapping has now: a dragged one while it is dragged.
  depth(source: Source, stored: number): number;
}

export function reachableRange(clip: Clip, target: InputPath, inputs: ReachInputs): ValueRange | undefined {
  const entry = modulationEntry(clip, target);
  if (!entry || (entry.sources.length === 0 && !entry.base)) return undefined;
  // A vanished base has nothing to say about what it sends.
  if (entry.base && !sourceExists(clip, entry.base)) return undefined;
  const sources = entry.sources.map(({ source, mapping }): ModulationSource => ({
    source,
    mapping: mapping.type === "number" ? { type: "number", depth: inputs.depth(source, mapping.depth) } : mapping,
  }));
  const contentOf = (source: Source) => (sourceExists(clip, source) ? sourceContent(clip, source) : undefined);
  const driven = {
    value: inputs.value,
    sources,
    ...(entry.base ? { base: entry.base } : {}),
    ...(inputs.min !== undefined ? { min: inputs.min } : {}),
    ...(inputs.max !== undefined ? { max: inputs.max } : {}),
  };
  const range = modulatedRange(driven, contentOf, modulationShape(clip, target));
  if (!range) return undefined;
  const [min, max] = spanRange(range[0], range[1], inputs.min, inputs.max, false);
  return { min, max };
}
