// Parameter values and modulation amounts as text and back. Pure; unparsable text gives null, never an error.
import type { ValueFormat } from "../backend/protocol/answers";

export type QuantityFormat = Extract<ValueFormat, { type: "plain" | "unit" | "compression_ratio" }>;
export type AmountFormat = Extract<ValueFormat, { type: "plain" | "unit" | "factor" | "semitones" }>;

export const plainFormat: { type: "plain" } = { type: "plain" };

// The amount formats of modulation depths have no meaning for a parameter's own value, which then reads plain.
export function quantityFormat(format: ValueFormat): QuantityFormat {
  return format.type === "plain" || format.type === "unit" || format.type === "compression_ratio"
    ? format
    : plainFormat;
}

// A sample rate in kilohertz: 48000 reads "48 kHz", 44100 "44.1 kHz".
export function rateText(hertz: number): string {
  return `${hertz / 1000} kHz`;
}

export function addUnit(text: string, unit: string): string {
  const trimmed = unit.trim();
  if (trimmed === "") return text;
  return /^[A-Za-z]/.test(trimmed) ? `${text} ${trimmed}` : `${text}${trimmed}`;
}

export function removeUnit(text: string, unit: string): string {
  const trimmed = text.trim();
  if (unit === "" || !trimmed.endsWith(unit)) return trimmed;
  return trimmed.slice(0, trimmed.length - unit.length).trim();
}

// The leading decimal number; trailing characters are ignored so "12Hz" and "12 dB" still read.
export function parseNumber(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : null;
}

function withoutTrailingZeros(value: number, decimals: number): number {
  const rounded = Number(value.toFixed(decimals));
  // -0 prints as "0": keep it from carrying a minus into the text.
  return rounded === 0 ? 0 : rounded;
}

// The sign is decided on the value, not on its rounding: a small negative depth shows as "-0", so that it is
// not taken for a positive one. Negative zero is zero and gets "+".
export function signedNumber(value: number, decimals: number): string {
  const sign = value < 0 ? "-" : value >= 0 ? "+" : "";
  return `${sign}${withoutTrailingZeros(Math.abs(value), decimals)}`;
}

// The value is the percentage of gain reduction.
export function ratioText(value: number): string {
  if (value >= 100) return "∞:1";
  return `${withoutTrailingZeros(100 / (100 - value), 2)}:1`;
}

export function parseRatio(text: string): number | null {
  const body = removeUnit(text, ":1");
  const lower = body.toLowerCase();
  if (lower === "∞" || lower === "inf") return 100;
  const n = parseNumber(body);
  if (n === null || n < 1) return null;
  return 100 * (1 - 1 / n);
}

export function factorText(value: number): string {
  return `×${Number((2 ** value).toPrecision(3))}`;
}

export function parseFactor(text: string): number | null {
  let body = text.trim();
  if (/^[×xX]/.test(body)) body = body.slice(1).trim();
  const n = parseNumber(body);
  if (n === null || n <= 0) return null;
  return Math.log2(n);
}

export function formatQuantity(format: QuantityFormat, value: number, numberText: (value: number) => string): string {
  switch (format.type) {
    case "plain":
      return numberText(value);
    case "unit":
      return addUnit(numberText(value), format.label);
    case "compression_ratio":
      return ratioText(value);
  }
}

export function parseQuantity(format: QuantityFormat, text: string): number | null {
  switch (format.type) {
    case "plain":
      return parseNumber(text);
    case "unit":
      return parseNumber(removeUnit(text, format.label.trim()));
    case "compression_ratio":
      return parseRatio(text);
  }
}

export function formatAmount(format: AmountFormat, value: number, decimals: number): string {
  switch (format.type) {
    case "plain":
      return signedNumber(value, decimals);
    case "unit":
      return addUnit(signedNumber(value, decimals), format.label);
    case "factor":
      return factorText(value);
    case "semitones":
      return addUnit(signedNumber(value * 12, decimals), "st");
  }
}

export function parseAmount(format: AmountFormat, text: string): number | null {
  switch (format.type) {
    case "plain":
      return parseNumber(text);
    case "unit":
      return parseNumber(removeUnit(text, format.label.trim()));
    case "factor":
      return parseFactor(text);
    case "semitones": {
      const semitones = parseNumber(removeUnit(text, "st"));
      return semitones === null ? null : semitones / 12;
    }
  }
}
