import { afterEach, describe, expect, it } from "vitest";
import type { ContextDefinition } from "../../../../src/backend/protocol/answers";
import type { ContextKind } from "../../../../src/backend/protocol/values";
import {
  contextDefinition,
  contextInput,
  contextKinds,
  contextName,
  contextSource,
  installContexts,
  uninstallContexts,
} from "../../../../src/stores/document/context_registry";

const tempo: ContextDefinition = {
  context: "tempo",
  input: { name: "Tempo", default_value: { type: "decimal", value: 120 }, span: { min: 20, max: 999 } },
  source: { kind: "decimal" },
};
// A kind this build does not know yet stands in for a second one.
const swing = { context: "swing" as ContextKind, input: { name: "Swing", default_value: null }, source: null };

afterEach(uninstallContexts);

describe("context registry", () => {
  it("fails on a read before install", () => {
    const message = "A context was read before the window installed them";
    expect(() => contextKinds()).toThrow(new Error(message));
    expect(() => contextDefinition("tempo")).toThrow(new Error(message));
  });

  it("answers kinds in answer order and each kind's definition, input, source and name", () => {
    installContexts([swing, tempo]);
    expect(contextKinds()).toEqual(["swing", "tempo"]);
    expect(contextDefinition("tempo")).toEqual(tempo);
    expect(contextInput("tempo")).toEqual(tempo.input);
    expect(contextSource("tempo")).toEqual({ kind: "decimal" });
    expect(contextName(swing.context)).toBe("Swing");
  });

  it("fails for a kind the back end did not declare", () => {
    installContexts([tempo]);
    expect(() => contextDefinition("meter" as ContextKind)).toThrow(
      new Error("The backend declares no context 'meter'"),
    );
    expect(() => contextName("meter" as ContextKind)).toThrow("The backend declares no context 'meter'");
  });
});
