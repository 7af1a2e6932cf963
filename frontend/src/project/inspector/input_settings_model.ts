// The settings of a clip's own input as its content carries them, and the values its edits send. Pure.
import type { ScalarValue } from "../../backend/protocol/values";
import { isRecord } from "../../platform/narrow";

export type NumberInputContent = {
  type: "integer_input" | "decimal_input";
  bipolar: boolean;
  default_value: number;
  min: number;
  max: number;
};

export type InputContent = { type: "bool_input"; default_value: boolean } | NumberInputContent;

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

// undefined for content of another kind or with a field missing or of the wrong type.
export function readInputContent(content: unknown): InputContent | undefined {
  if (!isRecord(content)) return undefined;
  const type = content["type"];
  if (type === "bool_input") {
    const value = content["default_value"];
    return typeof value === "boolean" ? { type, default_value: value } : undefined;
  }
  if (type !== "integer_input" && type !== "decimal_input") return undefined;
  const { bipolar, default_value, min, max } = content;
  if (typeof bipolar !== "boolean" || !finite(default_value) || !finite(min) || !finite(max)) return undefined;
  return { type, bipolar, default_value, min, max };
}

// Integer inputs take whole numbers only.
export function numberSetting(type: NumberInputContent["type"], value: number): ScalarValue {
  return type === "integer_input" ? { type: "integer", value: Math.round(value) } : { type: "decimal", value };
}

// The slider moves in whole steps for integers and in hundredths of the range for decimals.
export function sliderStep(content: NumberInputContent): number {
  return content.type === "integer_input" ? 1 : (content.max - content.min) / 100;
}
