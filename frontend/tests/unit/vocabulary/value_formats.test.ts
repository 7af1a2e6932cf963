import { describe, expect, it } from "vitest";
import {
  type AmountFormat,
  type QuantityFormat,
  formatAmount,
  formatQuantity,
  parseAmount,
  parseQuantity,
  signedNumber,
} from "../../../src/vocabulary/value_formats";

const plain = { type: "plain" } as const;
const hertz = { type: "unit", label: "Hz" } as const;
const decibels = { type: "unit", label: " dB " } as const;
const percent = { type: "unit", label: "%" } as const;
const ratio = { type: "compression_ratio" } as const;
const factor = { type: "factor" } as const;
const semitones = { type: "semitones" } as const;
const twoDecimals = (value: number) => value.toFixed(2);

describe("formatQuantity", () => {
  it.each<[QuantityFormat, number, string]>([
    [plain, 0.5, "0.50"],
    [hertz, 440, "440.00 Hz"],
    [decibels, -6, "-6.00 dB"],
    [percent, 25, "25.00%"],
    [{ type: "unit", label: "  " }, 1, "1.00"],
    [ratio, 0, "1:1"],
    [ratio, 50, "2:1"],
    [ratio, 75, "4:1"],
    [ratio, 99.5, "200:1"],
    [ratio, 100, "∞:1"],
    [ratio, 120, "∞:1"],
    [ratio, 10, "1.11:1"],
  ])("%o of %d gives %s", (format, value, text) => {
    expect(formatQuantity(format, value, twoDecimals)).toBe(text);
  });
});

describe("parseQuantity", () => {
  it.each<[QuantityFormat, string, number | null]>([
    [plain, "0.25", 0.25],
    [plain, " -3 ", -3],
    [plain, "7abc", 7],
    [plain, "", null],
    [plain, "   ", null],
    [plain, "abc", null],
    [plain, "Infinity", null],
    [hertz, "12 Hz", 12],
    [hertz, "12Hz", 12],
    [hertz, "Hz", null],
    [decibels, "-6 dB", -6],
    [percent, "25%", 25],
    [ratio, "1:1", 0],
    [ratio, "2:1", 50],
    [ratio, "4", 75],
    [ratio, "∞:1", 100],
    [ratio, "INF", 100],
    [ratio, "0.5:1", null],
    [ratio, "many:1", null],
  ])("%o reads %s as %s", (format, text, value) => {
    expect(parseQuantity(format, text)).toBe(value);
  });
});

describe("signedNumber", () => {
  // The sign is the value's own, whatever its rounding shows.
  it.each<[number, number, string]>([
    [-0.001, 2, "-0"],
    [0, 2, "+0"],
    [0.001, 2, "+0"],
    [-0.005, 2, "-0.01"],
    [0.005, 2, "+0.01"],
    [-0, 2, "+0"],
    [-0.4, 0, "-0"],
    [-1.25, 2, "-1.25"],
  ])("writes %d with %d decimals as %s", (value, decimals, text) => {
    expect(signedNumber(value, decimals)).toBe(text);
  });
});

describe("formatAmount", () => {
  it.each<[AmountFormat, number, number, string]>([
    [plain, 0, 2, "+0"],
    [plain, 0.5, 2, "+0.5"],
    [plain, -1.25, 2, "-1.25"],
    [plain, 0.123456, 3, "+0.123"],
    [hertz, 2, 1, "+2 Hz"],
    [percent, -10, 0, "-10%"],
    [factor, 0, 2, "×1"],
    [factor, 1, 2, "×2"],
    [factor, -1, 2, "×0.5"],
    [factor, 1 / 3, 2, "×1.26"],
    [semitones, 0.5, 2, "+6 st"],
    [semitones, -1 / 12, 2, "-1 st"],
    [semitones, 0, 2, "+0 st"],
    [semitones, -0.0001, 2, "-0 st"],
  ])("%o of %d with %d decimals gives %s", (format, value, decimals, text) => {
    expect(formatAmount(format, value, decimals)).toBe(text);
  });
});

describe("parseAmount", () => {
  it.each<[AmountFormat, string, number | null]>([
    [plain, "+0.5", 0.5],
    [plain, "", null],
    [hertz, "-3 Hz", -3],
    [factor, "×2", 1],
    [factor, "x 0.5", -1],
    [factor, "X4", 2],
    [factor, "1", 0],
    [factor, "0", null],
    [factor, "×-2", null],
    [factor, "×", null],
    [semitones, "+6 st", 0.5],
    [semitones, "-12st", -1],
    [semitones, "st", null],
  ])("%o reads %s as %s", (format, text, value) => {
    expect(parseAmount(format, text)).toBe(value);
  });

  it("reads back what it shows", () => {
    for (const [format, value] of [
      [plain, -0.75],
      [hertz, 3.5],
      [factor, 1],
      [semitones, 0.25],
    ] as [AmountFormat, number][]) {
      expect(parseAmount(format, formatAmount(format, value, 3))).toBeCloseTo(value, 6);
    }
  });
});
