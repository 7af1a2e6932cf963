import { describe, expect, it } from "vitest";
import type { ModulationTerm } from "../../../../src/modulation/clip_model";
import type { ControlValue, SourceInfo } from "../../../../src/modulation/control_value";
import { cardParts, cardText, defaultCardFormat, explanation } from "../../../../src/controls/marks/card_model";

const context = (id: string): SourceInfo => ({ key: `context:${id}`, name: id, origin: "context", kind: "tempo" });
const input = (id: string, open?: () => void): SourceInfo => ({
  key: `input:${id}`,
  name: id,
  origin: "input",
  kind: "decimal_input",
  ...(open ? { open } : {}),
});
const lfo: SourceInfo = { key: "modulator:m1", name: "LFO 1", origin: "modulator", kind: "lfo" };
const missing: SourceInfo = { key: "input:gone", name: "a missing input", origin: "input" };
const lfoTerm: ModulationTerm = { op: "+", by: lfo, depth: "+0.5" };
const plain = { format: defaultCardFormat };

describe("card explanation", () => {
  const contexts = "are contexts: they come from whatever plays this clip.";
  it.each<[string, SourceInfo[], string | undefined]>([
    ["one input", [input("Speed")], "Speed is an input: set from outside while the music plays."],
    [
      "two contexts and an input",
      [context("A"), input("C"), context("B")],
      `A and B ${contexts} C is an input: set from outside while the music plays.`,
    ],
    ["three contexts", [context("A"), context("B"), context("C")], `A, B and C ${contexts}`],
    [
      "a driver that also modulates",
      [input("Speed"), lfo, input("Speed")],
      "Speed is an input: set from outside while the music plays.",
    ],
    ["modulators and missing sources", [lfo, missing], undefined],
  ])("of %s", (_case, sources, text) => {
    expect(explanation(sources)).toBe(text);
  });
});

describe("card parts", () => {
  it.each<[string, ControlValue, ModulationTerm[]]>([
    ["a mismatched value, even modulated", { kind: "mismatched", stored: "3.0", problem: "p" }, [lfoTerm]],
    ["a known value without terms", { kind: "known", value: 2 }, []],
    ["an unknown value without terms", { kind: "unknown" }, []],
  ])("are none for %s", (_case, value, terms) => {
    expect(cardParts(value, terms, plain)).toBeUndefined();
  });

  it.each<[ControlValue, string]>([
    [{ kind: "known", value: 0.125 }, "0.13"],
    [{ kind: "known", value: 2.5 }, "2.5"],
    [{ kind: "known", value: true }, "On"],
    [{ kind: "known", value: false }, "Off"],
    [{ kind: "unknown" }, "—"],
  ])("show the base of %o as %s", (value, base) => {
    expect(cardParts(value, [lfoTerm], plain)?.base).toBe(base);
  });

  it("tell the driver with its sweep, and offer to open it only when it can be opened", () => {
    const driven: ControlValue = { kind: "driven", by: input("Speed", () => {}), range: { min: 1, max: 0 } };
    expect(cardParts(driven, [lfoTerm], { ...plain, title: "Rate" })).toMatchObject({
      title: "Rate",
      base: "—",
      sweep: "0 – 1",
      hint: "Click to open",
      terms: [lfoTerm],
    });
    const closed = cardParts({ kind: "driven", by: input("Speed") }, [], plain)!;
    expect([closed.sweep, closed.hint]).toEqual([undefined, undefined]);
  });

  it("read as one line", () => {
    const driven: ControlValue = { kind: "driven", by: input("Speed", () => {}), range: { min: 0, max: 1 } };
    expect(cardText(cardParts(driven, [lfoTerm], plain)!)).toBe(
      "Driven by Speed: 0 – 1 — Modulated by LFO 1 +0.5 — " +
        "Speed is an input: set from outside while the music plays. — Click to open",
    );
    const gate: ModulationTerm = { op: "and", by: input("Gate") };
    expect(cardText(cardParts({ kind: "known", value: 1 }, [lfoTerm, gate], { ...plain, title: "Level" })!)).toBe(
      "Level — Modulated by LFO 1 +0.5, Gate — Gate is an input: set from outside while the music plays.",
    );
  });
});
