// What a value control shows and how a modulation source is shown, with the builders controls make their
// values with. Pure.
import type { InputKind, ScalarValue, Source } from "../backend/protocol/values";
import { scalarKindInText } from "../vocabulary/labels";
import { scalarKindColor, scalarKindOf } from "../vocabulary/modulation_rules";

export interface SourceInfo {
  // The source's type and identifier joined by ":"; matches a source across cards and marks.
  key: string;
  name: string;
  origin: Source["type"];
  // The content type of an input or modulator, the context kind of a context; none for a missing source.
  kind?: string;
  // Opens the source in the project window; only where the window offers that.
  open?: () => void;
}

export interface ValueRange {
  min: number;
  max: number;
}

export type ControlValue =
  | { kind: "known"; value: number | boolean; readonly?: boolean }
  | { kind: "unknown" }
  | { kind: "driven"; by: SourceInfo; range?: ValueRange }
  | { kind: "mismatched"; stored: string; problem: string };

export interface Driven {
  by: SourceInfo;
  range?: ValueRange;
}

export function isEditable(value: ControlValue): boolean {
  return value.kind === "mismatched" || (value.kind === "known" && value.readonly !== true);
}

export function sourceKindType(kind: string | undefined): InputKind | null {
  return scalarKindOf(kind);
}

export function sourceKindColor(kind: string | undefined): string {
  return scalarKindColor(sourceKindType(kind));
}

export function numberValue(driven: Driven | undefined, fallback: number | ControlValue): ControlValue {
  if (driven) {
    return driven.range ? { kind: "driven", by: driven.by, range: driven.range } : { kind: "driven", by: driven.by };
  }
  return typeof fallback === "number" ? { kind: "known", value: fallback } : fallback;
}

export function switchValue(driver: SourceInfo | undefined, fallback: boolean | ControlValue): ControlValue {
  if (driver) return { kind: "driven", by: driver };
  return typeof fallback === "boolean" ? { kind: "known", value: fallback } : fallback;
}

// A whole decimal keeps one decimal place so that it reads as a decimal ("3.0"), not as a whole number.
function storedText(value: ScalarValue): string {
  if (value.type === "decimal" && Number.isInteger(value.value)) return value.value.toFixed(1);
  return String(value.value);
}

export function mismatchedValue(expected: InputKind, value: ScalarValue): ControlValue {
  const stored = storedText(value);
  return {
    kind: "mismatched",
    stored,
    problem: `takes ${scalarKindInText[expected]} but stores ${scalarKindInText[value.type]} (${stored})`,
  };
}

export function storedNumber(expected: "integer" | "decimal", value: ScalarValue): ControlValue {
  return value.type === expected ? { kind: "known", value: value.value } : mismatchedValue(expected, value);
}

export function storedSwitch(value: ScalarValue): ControlValue {
  return value.type === "bool" ? { kind: "known", value: value.value } : mismatchedValue("bool", value);
}

export function mismatchTitle(problem: string, title?: string): string {
  const text = `Wrong kind: ${problem}`;
  return title ? `${title} — ${text}` : text;
}

export function knownOrUnknown(value: number | undefined | null): ControlValue {
  return value === undefined || value === null ? { kind: "unknown" } : { kind: "known", value };
}

export function rangeText(range: ValueRange, format: (value: number) => string): string {
  const [low, high] = range.min <= range.max ? [range.min, range.max] : [range.max, range.min];
  return `${format(low)} – ${format(high)}`;
}

// A position into a list of `count` items; 0 for an empty list.
export function clampIndex(value: number, count: number): number {
  return Math.max(0, Math.min(count - 1, Math.round(value)));
}
