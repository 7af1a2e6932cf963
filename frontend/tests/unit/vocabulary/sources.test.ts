import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ContextDefinition } from "../../../src/backend/protocol/answers";
import type { Source } from "../../../src/backend/protocol/values";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import { convertClip } from "../../../src/stores/document/model";
import {
  clipSources,
  sameSource,
  sourceContent,
  sourceKey,
  sourceKind,
  sourceName,
} from "../../../src/vocabulary/sources";
import { clipState } from "../../support/document_builder";

const tempoSource = { type: "decimal_input", bipolar: false, default_value: 20, min: 20, max: 999 };
const tempo = {
  context: "tempo",
  input: { name: "Tempo", default_value: { type: "decimal", value: 120 } },
  source: tempoSource,
} as ContextDefinition;

const decimal = { type: "decimal_input", bipolar: false, default_value: 0, min: 0, max: 1 };
const clip = convertClip(
  clipState({
    clip: { inputs_order: ["i1", "i2", "i3", "i4"] },
    inputs: {
      i1: { name: null, content: decimal },
      i2: { name: null, content: { type: "bool_input", default_value: false } },
      i3: { name: null, content: decimal },
      i4: { name: "Drive", content: decimal },
    },
    patch: { modulators: ["m1", "m2"] },
    modulators: { m1: { name: null, content: { type: "lfo" } }, m2: { name: null, content: { type: "lfo" } } },
  }),
);

beforeEach(() => installContexts([tempo]));
afterEach(() => uninstallContexts());

describe("sources", () => {
  it("keys and compares by type and identifier", () => {
    expect(sourceKey({ type: "modulator", modulator: "m1" })).toBe("modulator:m1");
    expect(sameSource({ type: "input", input: "a" }, { type: "input", input: "a" })).toBe(true);
    expect(sameSource({ type: "input", input: "a" }, { type: "modulator", modulator: "a" })).toBe(false);
  });

  it.each<[Source, string, string | null]>([
    [{ type: "context", context: "tempo" }, "Tempo", "tempo"],
    [{ type: "input", input: "i1" }, "Decimal Input 1", "decimal_input"],
    [{ type: "input", input: "i2" }, "Bool Input 1", "bool_input"],
    // The second decimal input, though third in order.
    [{ type: "input", input: "i3" }, "Decimal Input 2", "decimal_input"],
    [{ type: "input", input: "i4" }, "Drive", "decimal_input"],
    [{ type: "modulator", modulator: "m2" }, "LFO 2", "lfo"],
  ])("names %o %s", (source, name, kind) => {
    expect(sourceName(clip, source)).toBe(name);
    expect(sourceKind(clip, source)).toBe(kind);
  });

  it("reads contents, a missing one as undefined", () => {
    expect(sourceContent(clip, { type: "context", context: "tempo" })).toBe(tempoSource);
    expect(sourceContent(clip, { type: "modulator", modulator: "gone" })).toBeUndefined();
    expect(sourceName(clip, { type: "modulator", modulator: "gone" })).toBe("Modulator 1");
  });

  it("lists contexts, then inputs, then modulators", () => {
    expect(clipSources(clip).map(sourceKey)).toEqual([
      "context:tempo",
      "input:i1",
      "input:i2",
      "input:i3",
      "input:i4",
      "modulator:m1",
      "modulator:m2",
    ]);
  });
});
