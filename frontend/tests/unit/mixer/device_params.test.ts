import { describe, expect, it } from "vitest";
import { isParamInert, paramBounds, paramScalarValue, paramValueType } from "../../../src/mixer/device_params";
import type { DeviceParam } from "../../../src/stores/document/model";

const common = { id: "p", name: "P", isPrimary: false, modulationShape: "linear" } as const;
const quantity: DeviceParam = {
  ...common,
  kind: "quantity",
  value: 0.37,
  default: 0,
  min: -24,
  max: 12,
  drag: { scale: "linear", interval: 0.1, rate: 10 },
  format: { type: "unit", label: "dB" },
  modulation: null,
};
const pick = (value: number, labels = ["Sine", "Saw", "Square"]): DeviceParam => ({
  ...common,
  kind: "pick",
  value,
  default: 0,
  labels,
});

describe("device parameter rules", () => {
  it.each([
    ["a quantity", quantity, "decimal", { type: "decimal", value: 0.37 }, { min: -24, max: 12 }],
    ["a pick", pick(1), "integer", { type: "integer", value: 1 }, { min: 0, max: 2 }],
    ["a pick between indices", pick(1.6), "integer", { type: "integer", value: 2 }, { min: 0, max: 2 }],
    ["a pick of one label", pick(0, ["Only"]), "integer", { type: "integer", value: 0 }, { min: 0, max: 0 }],
  ] as const)("%s: value type, stored value and bounds", (_, param, type, scalar, bounds) => {
    expect(paramValueType(param)).toBe(type);
    expect(paramScalarValue(param)).toEqual(scalar);
    expect(paramBounds(param)).toEqual(bounds);
  });

  it("stores an edited value in the parameter's own type", () => {
    expect(paramScalarValue(quantity, 3.25)).toEqual({ type: "decimal", value: 3.25 });
    expect(paramScalarValue(pick(0), 1.4)).toEqual({ type: "integer", value: 1 });
  });

  const waveforms = ["Sine", "Saw", "Square", "Triangle", "Noise"];
  const synth = (waveform: DeviceParam | undefined) => [
    ...(waveform ? [{ ...waveform, id: "osc_kind" }] : []),
    { ...quantity, id: "pulse_width" },
  ];
  it.each([
    ["the saw", "subtractive", pick(1, waveforms), "pulse_width", true],
    ["the square", "subtractive", pick(2, waveforms), "pulse_width", false],
    ["a value rounding to the square", "subtractive", pick(2.4, waveforms), "pulse_width", false],
    ["a value clamped to the last of three", "subtractive", pick(7), "pulse_width", false],
    ["a waveform without labels", "subtractive", pick(2, []), "pulse_width", false],
    ["no waveform", "subtractive", undefined, "pulse_width", true],
    ["another parameter", "subtractive", pick(1, waveforms), "osc_kind", false],
    ["another kind", "chorus", pick(1, waveforms), "pulse_width", false],
  ] as const)("with %s the parameter is inert: %s", (_, kind, waveform, id, inert) => {
    const params = synth(waveform);
    const param = params.find((candidate) => candidate.id === id)!;
    expect(isParamInert(kind, params, param)).toBe(inert);
  });
});
