import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ContextDefinition } from "../../../src/backend/protocol/answers";
import type { InputKind, Source } from "../../../src/backend/protocol/values";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import {
  type DrivenInput,
  type ModulationShape,
  baseMismatchText,
  connectionProblem,
  definitionDefault,
  modulatedRange,
  scalarKindColor,
  scalarKindOf,
  spanRange,
} from "../../../src/vocabulary/modulation_rules";

const contents: Record<string, unknown> = {
  bipolarLfo: { type: "lfo", bipolar: true },
  random: { type: "random", bipolar: false },
  level: { type: "decimal_input", bipolar: false, min: 8, max: 2 },
  steps: { type: "integer_input", bipolar: true, min: -4, max: 4 },
  toggle: { type: "bool_input", default_value: false },
  strange: { type: "envelope" },
};
const contentOf = (source: Source) => (source.type === "modulator" ? contents[source.modulator] : undefined);
const mod = (modulator: string): Source => ({ type: "modulator", modulator });
const number = (depth: number) => ({ type: "number", depth }) as const;

beforeEach(() =>
  installContexts([
    { context: "tempo", input: { name: "Tempo", default_value: { type: "decimal", value: 120 } }, source: null },
  ] as ContextDefinition[]),
);
afterEach(() => uninstallContexts());

describe("scalar kinds", () => {
  it.each<[string | null, InputKind | null]>([
    ["bool_input", "bool"],
    ["integer_input", "integer"],
    ["decimal_input", "decimal"],
    ["lfo", "decimal"],
    ["random", "decimal"],
    ["tempo", "decimal"],
    [null, null],
  ])("of %s is %s", (kind, scalar) => {
    expect(scalarKindOf(kind)).toBe(scalar);
  });

  it("colours each kind and none", () => {
    expect(scalarKindColor(null)).toBe("var(--text-muted-color)");
    expect(scalarKindColor("integer")).toBe("var(--scalar-integer-color)");
  });

  it("defaults a definition without a default to 0", () => {
    expect(definitionDefault({})).toBe(0);
    expect(definitionDefault({ default: 3 })).toBe(3);
  });
});

describe("connectionProblem", () => {
  const kinds: InputKind[] = ["bool", "integer", "decimal"];
  it.each(kinds.flatMap((s) => kinds.map((t) => [s, t] as const)))("from %s to %s", (sourceKind, targetKind) => {
    const problem = connectionProblem({ alreadyConnected: false, sourceKind, targetKind });
    if ((sourceKind === "bool") === (targetKind === "bool")) expect(problem).toBeNull();
    else expect(problem).toMatch(/ source can't connect to (bool|integer|decimal) input$/);
  });

  it("says why", () => {
    expect(connectionProblem({ alreadyConnected: false, sourceKind: "decimal", targetKind: "bool" })).toBe(
      "Decimal source can't connect to bool input",
    );
    expect(connectionProblem({ alreadyConnected: true, sourceKind: "decimal", targetKind: "decimal" })).toBe(
      "Already connected to this source",
    );
    expect(baseMismatchText("integer", "bool")).toBe("Integer source can't set a bool input's base");
    expect(baseMismatchText("bool", "integer")).toBe("Bool source can't set an integer input's base");
  });
});

describe("modulatedRange", () => {
  it.each<[string, DrivenInput, ModulationShape, [number, number] | null]>([
    [
      "bipolar lfo",
      { value: 0.5, sources: [{ source: mod("bipolarLfo"), mapping: number(0.25) }] },
      "linear",
      [0.25, 0.75],
    ],
    [
      "negative depth",
      { value: 0.5, sources: [{ source: mod("random"), mapping: number(-0.25) }] },
      "linear",
      [0.25, 0.5],
    ],
    ["log up", { value: 1000, sources: [{ source: mod("random"), mapping: number(1) }] }, "log", [1000, 2000]],
    ["log down", { value: 1000, sources: [{ source: mod("random"), mapping: number(-1) }] }, "log", [500, 1000]],
    [
      "two sources",
      {
        value: 0,
        sources: [
          { source: mod("random"), mapping: number(1) },
          { source: mod("steps"), mapping: number(2) },
        ],
      },
      "linear",
      [-2, 3],
    ],
    ["decimal base, swapped bounds", { value: 0, base: mod("level"), min: 5, max: 3, sources: [] }, "linear", [3, 5]],
    [
      "no base, clamped",
      { value: 9, min: 0, sources: [{ source: mod("random"), mapping: number(2) }], max: 1 },
      "linear",
      [1, 3],
    ],
    ["bool base", { value: 0, base: mod("toggle"), sources: [] }, "linear", null],
    ["bool source", { value: 0, sources: [{ source: mod("toggle"), mapping: number(1) }] }, "linear", null],
    ["bool mapping", { value: 0, sources: [{ source: mod("random"), mapping: { type: "bool" } }] }, "linear", null],
    ["missing source", { value: 0, sources: [{ source: mod("gone"), mapping: number(1) }] }, "linear", null],
  ])("%s", (_, input, shape, range) => {
    expect(modulatedRange(input, contentOf, shape)).toEqual(range);
  });

  it("fails on a content or shape it does not know", () => {
    expect(() => modulatedRange({ value: 0, base: mod("strange"), sources: [] }, contentOf, "linear")).toThrow(
      'unhandled source content: {"type":"envelope"}',
    );
    expect(() => modulatedRange({ value: 1, sources: [] }, contentOf, "cubic" as ModulationShape)).toThrow(
      "unhandled modulation shape: cubic",
    );
  });
});

describe("spanRange", () => {
  it.each<[number, number, number | undefined, number | undefined, boolean, [number, number]]>([
    [-2.5, 2.5, undefined, undefined, true, [-3, 3]],
    [2.5, -2.5, undefined, undefined, false, [-2.5, 2.5]],
    [-5, 5, 1, 0, false, [0, 1]],
    [-5, 0.5, -1, undefined, false, [-1, 0.5]],
    [1.4, 7, undefined, 6.6, true, [1, 7]],
  ])("of %d and %d within %s..%s", (a, b, min, max, integer, range) => {
    expect(spanRange(a, b, min, max, integer)).toEqual(range);
  });
});
