// What the modulation panel shows of a clip: where each source goes, and for each driven target what edits
// its base and which sources may still be added or made its base. Pure: reads the document model and the
// context registry.
import type { DragScale } from "../../backend/protocol/answers";
import type { ContextKind, InputKind, InputPath, Source } from "../../backend/protocol/values";
import { asDragScale } from "../../controls/number/drag_scale";
import { paramBounds } from "../../mixer/device_params";
import {
  isScalarValue,
  modulationEntries,
  sourceExists,
  storedInputValue,
  type ModulationEntry,
  type ModulationSource,
} from "../../modulation/clip_model";
import { isRecord } from "../../platform/narrow";
import type { Clip, DocumentModel } from "../../stores/document/model";
import { inputDefinition, scalarKindOf } from "../../vocabulary/modulation_rules";
import { clipSources, sameSource, sourceKind } from "../../vocabulary/sources";
import { plainFormat, type QuantityFormat } from "../../vocabulary/value_formats";
import { quantityFormat } from "../../vocabulary/value_formats";

// The value type a source sends; null when its content no longer exists.
export function sourceValueType(clip: Clip, source: Source): InputKind | null {
  return sourceExists(clip, source) ? scalarKindOf(sourceKind(clip, source)) : null;
}

export type Destination =
  | { target: InputPath; base: false; entry: ModulationSource }
  | { target: InputPath; base: true };

// The targets a source modulates, in the clip's order, then the targets it is the base of.
export function destinations(clip: Clip, source: Source): Destination[] {
  const entries = modulationEntries(clip);
  const additive = entries.flatMap((entry): Destination[] => {
    const found = entry.sources.find((candidate) => sameSource(candidate.source, source));
    return found ? [{ target: entry.target, base: false, entry: found }] : [];
  });
  const based = entries
    .filter((entry) => entry.base !== null && entry.base !== undefined && sameSource(entry.base, source))
    .map((entry): Destination => ({ target: entry.target, base: true }));
  return [...additive, ...based];
}

// A key that is the same for targets equal field by field.
export function targetKey(target: InputPath): string {
  return JSON.stringify(target, Object.keys(target).sort());
}

export type BaseControl =
  | {
      type: "number";
      value: number;
      min: number | undefined;
      max: number | undefined;
      format: QuantityFormat;
      whole: boolean;
      drag: DragScale | undefined;
    }
  | { type: "bool"; value: boolean }
  // An instance without its own value for a context plays at the value it is handed; `bool` tells what kind
  // of value that is.
  | { type: "inherited"; context: ContextKind; bool: boolean };

function bound(value: unknown): number | undefined {
  return typeof value === "number" ? value : undefined;
}

export function baseControl(clip: Clip, target: InputPath, document: DocumentModel): BaseControl | undefined {
  if (target.type === "device_param") {
    const device = clip.mixer.channels[target.channel]?.devices.find((found) => found.step === target.step);
    const param = device?.params.find((found) => found.id === target.param);
    if (!param) return undefined;
    const { min, max } = paramBounds(param);
    const quantity = param.kind === "quantity";
    return {
      type: "number",
      value: param.value,
      min,
      max,
      format: quantity ? quantityFormat(param.format) : plainFormat,
      whole: !quantity,
      drag: quantity ? param.drag : undefined,
    };
  }
  const definition = inputDefinition(clip, target, document);
  if (!definition) return undefined;
  const fallback = isScalarValue(definition.default_value) ? definition.default_value : undefined;
  if (target.type === "instance_context" && storedInputValue(clip, target) === undefined) {
    return { type: "inherited", context: target.context, bool: fallback?.type === "bool" };
  }
  const value = storedInputValue(clip, target) ?? fallback;
  if (value?.type === "bool" || (value === undefined && fallback?.type === "bool")) {
    return { type: "bool", value: value?.value === true };
  }
  return {
    type: "number",
    value: typeof value?.value === "number" ? value.value : 0,
    min: bound(definition.min),
    max: bound(definition.max),
    format: plainFormat,
    whole: fallback?.type === "integer",
    drag: asDragScale(definition["drag"]),
  };
}

function isBoolControl(control: BaseControl | undefined): boolean {
  return control?.type === "bool" || (control?.type === "inherited" && control.bool);
}

function modulatorParamIsBool(clip: Clip, target: Extract<InputPath, { type: "modulator_param" }>): boolean {
  const params = clip.patch.modulators[target.modulator]?.["params"];
  if (!Array.isArray(params)) return false;
  const param = (params as unknown[]).find((found) => isRecord(found) && found["id"] === target.param);
  return isRecord(param) && param["kind"] === "bool";
}

export interface TargetModel {
  control: BaseControl | undefined;
  base: Source | null;
  boolean: boolean;
  addable: Source[];
  candidates: Source[];
}

export function targetModel(clip: Clip, entry: ModulationEntry, document: DocumentModel): TargetModel {
  const control = baseControl(clip, entry.target, document);
  const base = entry.base ?? null;
  const boolean =
    entry.target.type === "modulator_param" ? modulatorParamIsBool(clip, entry.target) : isBoolControl(control);
  const sendsBool = (source: Source) => sourceValueType(clip, source) === "bool";
  const sources = clipSources(clip);
  const addable = sources.filter(
    (source) =>
      !entry.sources.some((connected) => sameSource(connected.source, source)) && sendsBool(source) === boolean,
  );
  const boolBase = isBoolControl(control);
  const candidates = sources.filter(
    (source) =>
      source.type !== "modulator" &&
      !(base !== null && sameSource(base, source)) &&
      sendsBool(source) === boolBase,
  );
  return { control, base, boolean, addable, candidates };
}
