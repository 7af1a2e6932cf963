// What the instance inspector shows, apart from its views: the tempo titles, the handed tempo, the kinds and
// ranges of parameters, the values they commit and the rows of the output grid. Pure.
import type { TempoRange } from "../../backend/protocol/answers";
import type { InstanceId, ScalarValue } from "../../backend/protocol/values";
import type { OutputRow } from "../../controls/output_mapping_model";
import { isScalarValue } from "../../modulation/clip_model";
import type { Clip } from "../../stores/document/model";
import { channelName } from "../../vocabulary/labels";
import type { InputDefinition } from "../../vocabulary/modulation_rules";
import { outputConnections } from "./output_channels";

export const notReadTitle = "The clip this plays doesn't read Tempo, so what's set here goes unheard";
export const inheritedTitle = "Plays at the Tempo this clip hands down";
export const inheritTitle = "Play at the Tempo this clip hands down again";
export const unresolvedTitle = "This clip's BPM binding doesn't resolve, so it hands down no tempo to start from";
export const setTitle = "Play at a tempo of its own";

// A handed range whose bounds are both finite, or none.
export interface HandedTempo {
  min: number;
  max: number;
}

export function handedTempo(range: TempoRange | null): HandedTempo | null {
  if (!range || range.min_bpm === null || range.max_bpm === null) return null;
  return { min: range.min_bpm, max: range.max_bpm };
}

export type ParameterKind = "switch" | "whole" | "decimal";

export function parameterKind(defaultValue: unknown): ParameterKind {
  if (!isScalarValue(defaultValue)) return "decimal";
  return defaultValue.type === "bool" ? "switch" : defaultValue.type === "integer" ? "whole" : "decimal";
}

export const finiteBound = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;

// A slider needs both bounds and a span between them.
export function parameterRange(definition: InputDefinition): { min: number; max: number } | undefined {
  const min = finiteBound(definition.min);
  const max = finiteBound(definition.max);
  return min !== undefined && max !== undefined && max > min ? { min, max } : undefined;
}

export function committedValue(kind: "whole" | "decimal", value: number): ScalarValue {
  return kind === "whole" ? { type: "integer", value: Math.round(value) } : { type: "decimal", value };
}

// The rows of the played clip's outputs, then those of the parent's connections from this instance that take
// an output the played clip no longer has.
export function instanceOutputRows(
  parent: Clip | undefined,
  instance: InstanceId,
  played: Clip | undefined,
): OutputRow[] {
  const order = played?.mixer.channelsOrder ?? [];
  const nameOf = (channel: string) => channelName(played?.mixer.channels[channel]?.name, order.indexOf(channel));
  const outputs = played?.mixer.outputs ?? [];
  const rows: OutputRow[] = outputs.map((output) => ({ id: output, name: nameOf(output) }));
  const seen = new Set(outputs);
  for (const { source } of outputConnections(parent)) {
    if (source.type !== "instance_output" || source.instance !== instance || seen.has(source.output)) continue;
    seen.add(source.output);
    const exists = played !== undefined && Object.hasOwn(played.mixer.channels, source.output);
    rows.push({
      id: source.output,
      name: exists ? `${nameOf(source.output)} (not an output)` : "Missing output",
      missing: true,
    });
  }
  return rows;
}
