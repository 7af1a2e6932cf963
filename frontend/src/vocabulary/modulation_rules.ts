// What a modulated input can reach and which connections are refused, with the sentences that say why. Pure.
import type { InputKind, InputPath, ModulationMapping, Source } from "../backend/protocol/values";
import { isRecord } from "../platform/narrow";
import { contextInput } from "../stores/document/context_registry";
import type { Clip, DocumentModel } from "../stores/document/model";
import { coreInputEntry, instanceClip } from "./input_paths";
import { contentType } from "./labels";

export const scalarKindNames: Record<InputKind, string> = { bool: "Bool", integer: "Integer", decimal: "Decimal" };

const scalarOfContent: Record<string, InputKind> = {
  bool_input: "bool",
  integer_input: "integer",
  decimal_input: "decimal",
  lfo: "decimal",
  random: "decimal",
};

// Any other kind is a context kind: its input's default value says its scalar kind.
export function scalarKindOf(contentKind: string | null | undefined): InputKind | null {
  if (contentKind === null || contentKind === undefined || contentKind === "") return null;
  if (Object.hasOwn(scalarOfContent, contentKind)) return scalarOfContent[contentKind] as InputKind;
  const value = contextInput(contentKind as never).default_value;
  const type = contentType(value);
  return type === "bool" || type === "integer" || type === "decimal" ? type : null;
}

export function scalarKindColor(kind: InputKind | null): string {
  return kind === null ? "var(--text-muted-color)" : `var(--scalar-${kind}-color)`;
}

export function connectionMismatchText(source: InputKind, target: InputKind): string {
  return `${scalarKindNames[source]} source can't connect to ${scalarKindNames[target].toLowerCase()} input`;
}

export function baseMismatchText(source: InputKind, target: InputKind): string {
  const name = scalarKindNames[target].toLowerCase();
  const article = /^[aeiou]/.test(name) ? "an" : "a";
  return `${scalarKindNames[source]} source can't set ${article} ${name} input's base`;
}

export const choiceRefusalText = "A modulator can't drive a choice between options";

export function compatibleKinds(a: InputKind, b: InputKind): boolean {
  return (a === "bool") === (b === "bool");
}

export function connectionProblem(args: {
  alreadyConnected: boolean;
  sourceKind: InputKind;
  targetKind: InputKind;
}): string | null {
  if (args.alreadyConnected) return "Already connected to this source";
  if (compatibleKinds(args.sourceKind, args.targetKind)) return null;
  return connectionMismatchText(args.sourceKind, args.targetKind);
}

// An input's declaration: its name, default value and span (either bound null when open), and how it is
// modulated and dragged.
export interface InputDefinition {
  name: string;
  default_value: unknown;
  min?: number | null;
  max?: number | null;
  [member: string]: unknown;
}

// The declaration of the input a path addresses; none for device and modulator parameters and for a
// declaration the document lacks.
export function inputDefinition(clip: Clip, path: InputPath, document: DocumentModel): InputDefinition | undefined {
  switch (path.type) {
    case "core_input":
      return coreInputEntry(clip, path.input) as InputDefinition | undefined;
    case "instance_input": {
      const played = instanceClip(clip, path.instance, document);
      const entry = played && Object.hasOwn(played.inputs, path.input) ? played.inputs[path.input] : undefined;
      return isRecord(entry) ? (entry as InputDefinition) : undefined;
    }
    case "instance_context":
      return contextInput(path.context) as InputDefinition;
    case "device_param":
    case "modulator_param":
      return undefined;
  }
}

export function definitionDefault(definition: { default?: number | null }): number {
  return definition.default ?? 0;
}

export type ModulationShape = "linear" | "log";
export type Range = [number, number];

export interface DrivenInput {
  value: number;
  base?: Source;
  min?: number;
  max?: number;
  sources: { source: Source; mapping: ModulationMapping }[];
}

interface ContentFields {
  type?: unknown;
  bipolar?: unknown;
  min?: unknown;
  max?: unknown;
}

function unitRange(content: ContentFields): Range {
  return content.bipolar === true ? [-1, 1] : [0, 1];
}

function unhandledContent(content: unknown): Error {
  return new Error(`unhandled source content: ${JSON.stringify(content)}`);
}

function baseRange(content: unknown): Range | null {
  const fields = (content ?? {}) as ContentFields;
  switch (fields.type) {
    case "bool_input":
      return null;
    case "integer_input":
    case "decimal_input": {
      const a = Number(fields.min);
      const b = Number(fields.max);
      return a <= b ? [a, b] : [b, a];
    }
    case "lfo":
    case "random":
      return unitRange(fields);
    default:
      throw unhandledContent(content);
  }
}

function toShape(shape: ModulationShape, value: number): number {
  if (shape === "linear") return value;
  if (shape === "log") return Math.log2(value);
  throw new Error(`unhandled modulation shape: ${String(shape)}`);
}

function fromShape(shape: ModulationShape, value: number): number {
  return shape === "log" ? 2 ** value : value;
}

export function modulatedRange(
  input: DrivenInput,
  contentOf: (source: Source) => unknown,
  shape: ModulationShape,
): Range | null {
  let range: Range | null = [input.value, input.value];
  if (input.base) range = baseRange(contentOf(input.base));
  if (range === null) return null;
  const swapped = input.min !== undefined && input.max !== undefined && input.min > input.max;
  const [low, high] = swapped ? [input.max, input.min] : [input.min, input.max];
  const clamp = (v: number) => Math.min(high ?? v, Math.max(low ?? v, v));
  let ends: Range = [toShape(shape, clamp(range[0])), toShape(shape, clamp(range[1]))];
  for (const { source, mapping } of input.sources) {
    const content = contentOf(source);
    if (content === undefined || content === null || mapping.type !== "number") return null;
    const fields = content as ContentFields;
    switch (fields.type) {
      case "bool_input":
        return null;
      case "integer_input":
      case "decimal_input":
      case "lfo":
      case "random":
        break;
      default:
        throw unhandledContent(content);
    }
    const [u0, u1] = unitRange(fields);
    const a = u0 * mapping.depth;
    const b = u1 * mapping.depth;
    ends = [ends[0] + Math.min(a, b), ends[1] + Math.max(a, b)];
  }
  return [fromShape(shape, ends[0]), fromShape(shape, ends[1])];
}

function roundHalfAwayFromZero(value: number): number {
  return Math.sign(value) * Math.round(Math.abs(value));
}

export function spanRange(
  a: number,
  b: number,
  min: number | undefined,
  max: number | undefined,
  integer: boolean,
): Range {
  let [low, high] = a <= b ? [a, b] : [b, a];
  if (min !== undefined && max !== undefined && min > max) [min, max] = [max, min];
  if (min !== undefined) [low, high] = [Math.max(low, min), Math.max(high, min)];
  if (max !== undefined) [low, high] = [Math.min(low, max), Math.min(high, max)];
  return integer ? [roundHalfAwayFromZero(low), roundHalfAwayFromZero(high)] : [low, high];
}
