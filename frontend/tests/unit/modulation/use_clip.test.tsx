import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../src/backend/protocol/answers";
import type { InputPath, Source } from "../../../src/backend/protocol/values";
import { useClip } from "../../../src/modulation/use_clip";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import { runInDocument, tempoContext } from "../../support/clip_harness";
import { channel, clipState, clipsUpdate, device, documentChanged } from "../../support/document_builder";
import { installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";

const level: InputPath = { type: "core_input", input: "level" };
const count: InputPath = { type: "core_input", input: "count" };
const pitch: InputPath = { type: "core_input", input: "pitch" };
const on: InputPath = { type: "core_input", input: "on" };
const mute: InputPath = { type: "core_input", input: "mute" };
const free: InputPath = { type: "core_input", input: "free" };
const cutoff: InputPath = { type: "device_param", channel: "main", step: "g1", param: "cutoff" };
const tempoOfChild: InputPath = { type: "instance_context", instance: "inst1", context: "tempo" };

const speed: Source = { type: "input", input: "speed" };
const gate: Source = { type: "input", input: "gate" };
const lfo: Source = { type: "modulator", modulator: "lfo1" };
const wobble: Source = { type: "modulator", modulator: "rnd" };
const tempo: Source = { type: "context", context: "tempo" };

function coreInput(name: string, type: "bool" | "integer" | "decimal", extra: Record<string, unknown> = {}) {
  const value = type === "bool" ? false : 0;
  return { name, default_value: { type, value }, min: null, max: null, modulation: null, drag: null, ...extra };
}

function modulation(target: InputPath, base: Source | null, sources: { source: Source; mapping: unknown }[]) {
  return { target, base, sources };
}

const number = (depth: number) => ({ type: "number", depth });

function mainClip(withLfo = true): ClipState {
  return clipState({
    clip: {
      name: "Main",
      inputs_order: ["speed", "gate", "offset"],
      core_inputs: {
        level: coreInput("Level", "decimal", {
          min: 2,
          max: 8,
          modulation: { min: -1, max: 1, default: 0.25, format: { type: "plain" }, drag: null },
        }),
        count: coreInput("Count", "integer"),
        pitch: coreInput("Pitch", "decimal", {
          modulation: { min: -2, max: 2, default: null, format: { type: "factor" }, drag: null },
        }),
        on: coreInput("On", "bool"),
        mute: coreInput("Mute", "bool"),
        free: coreInput("Free", "decimal"),
      },
      core_input_values: { level: { type: "decimal", value: 5 } },
      instances: ["inst1"],
      connections: {
        modulations: [
          // Targets as the back end writes them, fields in another order than the views give them.
          modulation({ input: "level", type: "core_input" } as InputPath, speed, [
            { source: lfo, mapping: number(0.5) },
          ]),
          modulation(count, { type: "input", input: "offset" }, []),
          modulation(pitch, null, [{ source: wobble, mapping: number(1) }]),
          modulation(on, gate, []),
          modulation(mute, null, [{ source: gate, mapping: { type: "bool" } }]),
          modulation(cutoff, null, [{ source: lfo, mapping: number(1) }]),
          modulation(tempoOfChild, tempo, [{ source: speed, mapping: number(-0.5) }]),
        ],
        outputs: [],
      },
    },
    instances: {
      inst1: {
        clip: "child",
        input_values: { x: { type: "integer", value: 3 } },
        context_values: [["tempo", { type: "decimal", value: 90 }]],
      },
    },
    inputs: {
      // The settings range runs the wrong way round.
      speed: { name: "Speed", content: { type: "decimal_input", bipolar: false, default_value: 0, min: 10, max: 0 } },
      gate: { name: "Gate", content: { type: "bool_input", default_value: false } },
      offset: { name: null, content: { type: "decimal_input", bipolar: false, default_value: 0, min: -2.5, max: 3.5 } },
    },
    patch: { modulators: withLfo ? ["lfo1", "rnd"] : ["rnd"] },
    modulators: {
      ...(withLfo ? { lfo1: { name: null, content: { type: "lfo", bipolar: false }, params: [] } } : {}),
      rnd: { name: "Wobble", content: { type: "random", bipolar: true }, params: [] },
    },
    mixer: { channels: ["main"], outputs: ["main"] },
    channels: {
      main: channel("Main", undefined, [
        device("g1", [
          {
            id: "cutoff",
            name: "Cutoff",
            is_primary: true,
            modulation_shape: "log",
            kind: {
              type: "quantity",
              value: 100,
              default: 1000,
              min: 20,
              max: 20000,
              drag: { scale: "log", interval: 0.01, rate: 80 },
              format: { type: "unit", label: "Hz" },
              modulation: { min: -4, max: 4, default: 1, format: { type: "semitones" }, drag: null },
            },
          },
        ]),
      ]),
    },
  });
}

const clips = () => ({ main: mainClip(), child: clipState({ clip: { name: "Child" } }) });

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  installContexts([tempoContext]);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  uninstallContexts();
  vi.restoreAllMocks();
});

// Log shapes go through powers of two, which leave a last-digit error.
function expectRange(range: { min: number; max: number } | undefined, min: number, max: number) {
  expect(range).toBeDefined();
  expect(range!.min).toBeCloseTo(min, 9);
  expect(range!.max).toBeCloseTo(max, 9);
}

const open = (id = "main", extra: Partial<Parameters<typeof runInDocument>[2]> = {}) =>
  runInDocument(fake, () => useClip(id), { clips: clips(), ...extra });

describe("useClip", () => {
  it("lists the sources of a target, with and without its base, and opens them through the window", async () => {
    const openSource = vi.fn();
    const openTarget = vi.fn();
    const { result } = await open("main", { openSource, openTarget });
    const { selectors } = result;
    const names = (target: InputPath, base?: boolean) =>
      selectors.modulatedBy(target, base === undefined ? {} : { base }).sources.map((source) => source.name);
    expect(names(level)).toEqual(["Speed", "LFO 1"]);
    expect(names(level, false)).toEqual(["LFO 1"]);
    expect(names(tempoOfChild)).toEqual(["Tempo", "Speed"]);
    expect(names(free)).toEqual([]);

    const [base] = selectors.modulatedBy(level).sources;
    expect(base).toMatchObject({ key: "input:speed", origin: "input", kind: "decimal_input" });
    base!.open!();
    expect(openSource).toHaveBeenCalledWith("main", speed);
    selectors.modulatedBy(level).open!();
    expect(openTarget).toHaveBeenCalledWith("main", level);
    expect(selectors.modulatedBy(tempoOfChild).sources[0]).toMatchObject({ key: "context:tempo", kind: "tempo" });
  });

  it("offers no opening outside a project window's layout", async () => {
    const { result } = await open();
    const { sources, open: openTarget } = result.selectors.modulatedBy(level);
    expect(openTarget).toBeUndefined();
    expect(sources.map((source) => source.open)).toEqual([undefined, undefined]);
  });

  it.each<[string, InputPath, { op: string; name: string; depth?: string }[]]>([
    ["an added depth in the plain format", level, [{ op: "+", name: "LFO 1", depth: "+0.5" }]],
    ["a factor", pitch, [{ op: "×", name: "Wobble", depth: "×2" }]],
    ["an on/off mapping", mute, [{ op: "and", name: "Gate" }]],
    ["the depth format of a device parameter", cutoff, [{ op: "+", name: "LFO 1", depth: "+12 st" }]],
    ["a target without a depth control", tempoOfChild, [{ op: "+", name: "Speed", depth: "-0.5" }]],
    ["a target without modulation", free, []],
  ])("gives the terms of %s", async (_case, target, terms) => {
    const { result } = await open();
    const seen = result.selectors.modulationTerms(target).map((term) => ({
      op: term.op,
      name: term.by.name,
      ...(term.depth !== undefined ? { depth: term.depth } : {}),
    }));
    expect(seen).toEqual(terms);
  });

  it.each<[string, InputPath, number | undefined, number | undefined, unknown]>([
    ["a settings range clamped into the target's bounds", level, 2, 8, { min: 2, max: 8 }],
    ["bounds given the wrong way round", level, 8, 2, { min: 2, max: 8 }],
    ["no bounds", level, undefined, undefined, { min: 0, max: 10 }],
    ["an integer target, rounded half away from zero", count, undefined, undefined, { min: -3, max: 4 }],
  ])("drives with %s", async (_case, target, min, max, range) => {
    const { result } = await open();
    expect(result.selectors.driven(target, min, max)?.range).toEqual(range);
  });

  it("drives from an on/off input without a range, and not at all without a base", async () => {
    const { result } = await open();
    const { selectors } = result;
    const driven = selectors.driven(on, 0, 1);
    expect(driven?.by.name).toBe("Gate");
    expect(driven && "range" in driven).toBe(false);
    expect(selectors.reachableRange(on, 0, 0, 1)).toBeUndefined();
    expect(selectors.driver(on)?.key).toBe("input:gate");
    expect([selectors.driven(pitch), selectors.driver(pitch)]).toEqual([undefined, undefined]);
  });

  it("reaches through base and modulation, following dragged depths and values while they last", async () => {
    const { result, document } = await open();
    const { selectors } = result;
    // The base's 0 to 10 held in the bounds; the LFO's half cannot push past them.
    expect(selectors.reachableRange(level, 5, 2, 8)).toEqual({ min: 2, max: 8 });
    expect(selectors.reachableRange(level, 5)).toEqual({ min: 0, max: 10.5 });
    // A log-shaped parameter: a unipolar LFO at depth 1 reaches an octave up.
    expectRange(selectors.reachableRange(cutoff, 100, 20, 20000), 100, 200);
    document.previews.applyDepthPhase("main", cutoff, lfo, { type: "move", value: -1 });
    expectRange(selectors.reachableRange(cutoff, 100, 20, 20000), 50, 100);
    document.previews.applyInputPhase("main", cutoff, { type: "move", value: 400 });
    expectRange(selectors.reachableRange(cutoff, 100, 20, 20000), 200, 400);
    document.previews.applyDepthPhase("main", cutoff, lfo, { type: "cancel" });
    document.previews.clearInput("main", cutoff);
    expectRange(selectors.reachableRange(cutoff, 100, 20, 20000), 100, 200);
    expect(selectors.reachableRange(free, 1, 0, 2)).toBeUndefined();
  });

  it("names a removed modulator as missing until its connection goes", async () => {
    const { result } = await open();
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ main: mainClip(false) })));
    await vi.waitFor(() => expect(result.clip()?.patch.order).toEqual(["rnd"]));
    const { selectors } = result;
    expect(selectors.modulatedBy(cutoff).sources).toEqual([
      { key: "modulator:lfo1", origin: "modulator", name: "a missing modulator" },
    ]);
    expect(selectors.modulationTerms(level)[0]?.by.name).toBe("a missing modulator");
    expect(selectors.reachableRange(cutoff, 100, 20, 20000)).toBeUndefined();
    // The other modulator keeps its name and position.
    expect(selectors.modulatedBy(pitch).sources[0]?.name).toBe("Wobble");
  });

  it("reads stored values, depth controls and shapes of each kind of target", async () => {
    const { result } = await open();
    const { selectors } = result;
    expect(selectors.inputValue(level, null)).toEqual({ type: "decimal", value: 5 });
    expect(selectors.inputValue({ type: "instance_input", instance: "inst1", input: "x" }, null)).toEqual({
      type: "integer",
      value: 3,
    });
    expect(selectors.inputValue(tempoOfChild, null)).toEqual({ type: "decimal", value: 90 });
    expect(selectors.inputValue(count, "none")).toBe("none");
    expect(selectors.inputValue(cutoff, "none")).toBe("none");

    expect([selectors.startingDepth(level), selectors.startingDepth(pitch), selectors.startingDepth(cutoff)]).toEqual([
      0.25, 0, 1,
    ]);
    expect(selectors.depthControl(cutoff)?.format).toEqual({ type: "semitones" });
    expect([selectors.depthControl(free), selectors.startingDepth(free)]).toEqual([undefined, 0]);
    expect([selectors.modulationShape(cutoff), selectors.modulationShape(level)]).toEqual(["log", "linear"]);

    expect(selectors.isConnectedTo(level, lfo)).toBe(true);
    expect(selectors.isConnectedTo(level, speed)).toBe(false);
    expect([selectors.kind(), selectors.instanceIds(), selectors.instance("inst1")?.["clip"]]).toEqual([
      "notes",
      ["inst1"],
      "child",
    ]);
  });

  it("gives empty selectors for a clip that doesn't exist", async () => {
    const { result } = await open("gone", { openTarget: vi.fn() });
    const { selectors } = result;
    expect(result.clip()).toBeUndefined();
    expect(selectors.modulatedBy(level).sources).toEqual([]);
    expect(selectors.modulationTerms(level)).toEqual([]);
    expect([selectors.driven(level, 0, 1), selectors.driver(level), selectors.reachableRange(level, 1)]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
    expect(selectors.inputValue(level, 7)).toBe(7);
    expect([selectors.kind(), selectors.instanceIds(), selectors.isConnectedTo(level, lfo)]).toEqual([
      undefined,
      [],
      false,
    ]);
  });
});
