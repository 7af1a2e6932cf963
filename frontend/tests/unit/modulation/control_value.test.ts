import { describe, expect, it } from "vitest";
import type { InputKind, ScalarValue } from "../../../src/backend/protocol/values";
import {
  clampIndex,
  isEditable,
  knownOrUnknown,
  mismatchTitle,
  mismatchedValue,
  numberValue,
  rangeText,
  storedNumber,
  storedSwitch,
  switchValue,
  type ControlValue,
  type SourceInfo,
} from "../../../src/modulation/control_value";

const speed: SourceInfo = { key: "input:i1", name: "Speed", origin: "input", kind: "decimal_input" };
const unknown: ControlValue = { kind: "unknown" };

describe("value builders", () => {
  it.each<[InputKind, ScalarValue, string, string]>([
    ["bool", { type: "integer", value: 3 }, "3", "takes on/off values but stores whole-number values (3)"],
    ["bool", { type: "decimal", value: 3 }, "3.0", "takes on/off values but stores decimal values (3.0)"],
    ["integer", { type: "bool", value: true }, "true", "takes whole-number values but stores on/off values (true)"],
    ["integer", { type: "decimal", value: -2 }, "-2.0", "takes whole-number values but stores decimal values (-2.0)"],
    ["integer", { type: "decimal", value: 0.25 }, "0.25", "takes whole-number values but stores decimal values (0.25)"],
    ["decimal", { type: "bool", value: false }, "false", "takes decimal values but stores on/off values (false)"],
    ["decimal", { type: "integer", value: 7 }, "7", "takes decimal values but stores whole-number values (7)"],
  ])("mismatchedValue(%s, %o) stores %s", (expected, value, stored, problem) => {
    expect(mismatchedValue(expected, value)).toEqual({ kind: "mismatched", stored, problem });
  });

  it.each<[string, Parameters<typeof numberValue>[0], number | ControlValue, ControlValue]>([
    ["a driver with a range", { by: speed, range: { min: 0, max: 1 } }, 4, {
      kind: "driven",
      by: speed,
      range: { min: 0, max: 1 },
    }],
    ["a driver without a range", { by: speed }, unknown, { kind: "driven", by: speed }],
    ["a number", undefined, 4, { kind: "known", value: 4 }],
    ["a fallback value", undefined, unknown, unknown],
  ])("numberValue with %s", (_case, driven, fallback, expected) => {
    expect(numberValue(driven, fallback)).toEqual(expected);
  });

  it.each<[string, SourceInfo | undefined, boolean | ControlValue, ControlValue]>([
    ["a driver", speed, true, { kind: "driven", by: speed }],
    ["a boolean", undefined, false, { kind: "known", value: false }],
    ["a fallback value", undefined, unknown, unknown],
  ])("switchValue with %s", (_case, driver, fallback, expected) => {
    expect(switchValue(driver, fallback)).toEqual(expected);
  });

  it("takes stored values of the expected type and tells the others apart", () => {
    expect(storedNumber("integer", { type: "integer", value: 2 })).toEqual({ kind: "known", value: 2 });
    expect(storedNumber("decimal", { type: "integer", value: 2 }).kind).toBe("mismatched");
    expect(storedSwitch({ type: "bool", value: true })).toEqual({ kind: "known", value: true });
    expect(storedSwitch({ type: "decimal", value: 1 })).toMatchObject({ kind: "mismatched", stored: "1.0" });
  });

  it.each<[number, number, number]>([
    [-3, 4, 0],
    [1.4, 4, 1],
    [2.5, 4, 3],
    [9, 4, 3],
    [2, 0, 0],
  ])("clampIndex(%d, %d) is %d", (value, count, index) => {
    expect(clampIndex(value, count)).toBe(index);
  });

  it("writes titles, ranges and knowns", () => {
    expect(mismatchTitle("takes x")).toBe("Wrong kind: takes x");
    expect(mismatchTitle("takes x", "Gain")).toBe("Gain — Wrong kind: takes x");
    expect(rangeText({ min: 8, max: 2 }, (value) => `${value} dB`)).toBe("2 dB – 8 dB");
    expect([knownOrUnknown(undefined), knownOrUnknown(0)]).toEqual([unknown, { kind: "known", value: 0 }]);
  });

  it.each<[ControlValue, boolean]>([
    [{ kind: "known", value: 1 }, true],
    [{ kind: "known", value: 1, readonly: true }, false],
    [{ kind: "mismatched", stored: "1", problem: "" }, true],
    [{ kind: "driven", by: speed }, false],
    [unknown, false],
  ])("isEditable(%o) is %s", (value, editable) => {
    expect(isEditable(value)).toBe(editable);
  });
});
