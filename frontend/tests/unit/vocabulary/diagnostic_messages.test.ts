import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ContextDefinition, Diagnostic } from "../../../src/backend/protocol/answers";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import { convertDocument } from "../../../src/stores/document/model";
import {
  type ChannelContext,
  type DiagnosticKind,
  type DiagnosticLocation,
  type Severity,
  channelMessage,
  channelProblems,
  clipLevelMessage,
  clipMessages,
  diagnosticsByClip,
  severityFold,
  stepProblems,
  viewMessage,
} from "../../../src/vocabulary/diagnostic_messages";
import {
  channel,
  clipState,
  device,
  documentView,
  mono,
  notes,
  quantityParam,
  stereo,
} from "../../support/document_builder";

const tempo = {
  context: "tempo",
  input: { name: "Tempo", default_value: { type: "decimal", value: 120 }, min: 20, max: 999 },
  source: { type: "decimal_input", bipolar: false, default_value: 120, min: 20, max: 999 },
} as ContextDefinition;
const decimal = (value: number) => ({ type: "decimal", value });
const integer = (value: number) => ({ type: "integer", value });
const input = (name: string, min: number | null, max: number | null, default_value: unknown = decimal(0)) => ({
  name,
  default_value,
  min,
  max,
});
const cutoff = { ...quantityParam("cutoff", 25000), name: "Cutoff" };
cutoff.kind = { ...cutoff.kind, min: 20, max: 20000 } as typeof cutoff.kind;

const document = convertDocument(
  documentView({
    clips: {
      a: clipState({
        clip: {
          name: "Drums",
          core_inputs: {
            speed: input("Speed", 0, 1, decimal(3)),
            level: input("Level", 20, null),
            ceiling: input("Ceiling", null, 10),
            mute: input("Mute", null, null, { type: "bool", value: false }),
            mode: input("Mode", null, null),
            whole: input("Whole", null, null, integer(0)),
            // Bounds given the wrong way round still read as a span.
            wide: input("Wide", 8, 2),
          },
          core_input_values: {
            speed: decimal(1.23456),
            level: integer(5),
            ceiling: decimal(12.5),
            mode: { type: "bool", value: true },
            whole: decimal(3),
            wide: decimal(9),
          },
          inputs_order: ["in1"],
          instances: ["i1"],
        },
        inputs: { in1: { name: "Drive", content: { type: "decimal_input" } } },
        instances: {
          i1: { clip: "k", input_values: { tone: integer(4) }, context_values: [["tempo", decimal(1200.5)]] },
        },
        mixer: { channels: ["ch1", "ch2"], outputs: ["ch1"] },
        channels: {
          ch1: channel(null, stereo, [
            device("s1", [], { label: "Warm" }),
            device("s2", [cutoff], { name: "Filter", kind: "filter" }),
          ]),
          ch2: channel("Bus"),
        },
        patch: { modulators: ["m1"] },
        modulators: { m1: { name: null, content: { type: "lfo" } } },
      }),
      b: clipState({ clip: { kind: "loop" } }),
      k: clipState({ clip: { name: "Keys", inputs: { tone: input("Tone", null, null) } } }),
    },
  }),
);

beforeEach(() => installContexts([tempo]));
afterEach(() => uninstallContexts());

const at = (location: DiagnosticLocation, kind: DiagnosticKind, severity: Severity = "error"): Diagnostic => ({
  severity,
  location,
  kind,
});
const onClip = (kind: DiagnosticKind) => at({ type: "clip", clip: "a" }, kind);
const core = (input: string) => ({ type: "core_input", input }) as const;
const cutoffPath = { type: "device_param", channel: "ch1", step: "s2", param: "cutoff" } as const;
const typeError = (
  channel: string,
  step: string,
  kind: "unsupported_input" | "bypassed_type_change" = "unsupported_input",
): DiagnosticKind => ({
  type: "channel_type_error",
  clip: "a",
  channel,
  error: { step, device: "chorus", input: notes, kind },
});
const file = { clip: "a", asset: "x", path: "kick.wav" };

describe("clipLevelMessage", () => {
  it.each<[string, DiagnosticKind, string]>([
    [
      "a dangling instance",
      { type: "dangling_instance_ref", clip: "a", instance: "i9", missing: "z" },
      "Drums references a clip that no longer exists",
    ],
    [
      "a placement without data",
      { type: "dangling_tree_placement", clip: "gone" },
      "Unknown clip is in the clip tree but its data is missing",
    ],
    ["a type error at a device", typeError("ch1", "s1"), "Drums: Channel 1 → Warm does not accept notes"],
    [
      "a type error at a removed device, bypassed",
      {
        type: "channel_type_error",
        clip: "a",
        channel: "ch2",
        error: { step: "gone", device: "to_stereo", input: mono, kind: "bypassed_type_change" },
      },
      "Drums: Bus → Bypassed To Stereo must pass mono audio through unchanged",
    ],
    ["a type error in a removed channel", typeError("gone", "s1"), "Drums: Chorus does not accept notes"],
    [
      "a removed input source",
      { type: "dangling_source", clip: "a", source: { type: "input", input: "x" } },
      "Drums has a modulation source whose input was removed",
    ],
    [
      "a removed modulator source",
      { type: "dangling_source", clip: "a", source: { type: "modulator", modulator: "x" } },
      "Drums has a modulation source whose modulator was removed",
    ],
    [
      "a dangling channel source",
      { type: "dangling_channel_source", clip: "a", channel: "ch2" },
      "Drums: Bus → Routed from an output that no longer exists",
    ],
    ["a send cycle", { type: "mixer_send_cycle", clip: "a", channel: "ch1" }, "Drums: Channel 1 → Creates a cycle"],
    [
      "a channel input mismatch",
      { type: "channel_input_type_mismatch", clip: "a", channel: "ch1", found: stereo, expected: mono },
      "Drums: Channel 1 → Receives stereo audio but only accepts mono audio",
    ],
    ["a missing asset", { type: "missing_asset", clip: "b", asset: "x" }, "Loop references a missing asset"],
    [
      "a range past the audio",
      { type: "clip_range_past_asset_end", clip: "b", asset: "x" },
      "Loop ends past the end of its audio",
    ],
    [
      "a missing file",
      { type: "missing_asset_file", ...file },
      "Drums plays kick.wav, which is missing from the project's assets folder",
    ],
    [
      "an unopenable file",
      { type: "unopenable_asset_file", ...file, reason: "Permission denied" },
      "Drums plays kick.wav, which can't be opened: Permission denied",
    ],
    [
      "an unreadable file",
      { type: "unreadable_asset_file", ...file, reason: "bad header" },
      "Drums plays kick.wav, which can't be read as audio: bad header",
    ],
    [
      "a reshaped file",
      { type: "asset_file_shape_mismatch", ...file, reason: "2 channels, was 1" },
      "Drums plays kick.wav, which no longer matches its import: 2 channels, was 1",
    ],
    [
      "a changed file",
      { type: "changed_asset_file", ...file },
      "Drums plays kick.wav, which changed since it was imported or last reloaded. " +
        "Reload it to use the new file, or restore the original",
    ],
    ["a cycle of one", { type: "dependency_cycle", members: ["a"] }, "Drums references itself"],
    [
      "a cycle of three",
      { type: "dependency_cycle", members: ["a", "b", "k"] },
      "Drums, Loop, Keys reference each other in a cycle",
    ],
    ["an unavailable clip", { type: "unavailable", clip: "a", because: ["b"] }, "Drums depends on a broken clip"],
    [
      "a public notes clip",
      { type: "public_clip_outputs_notes", clip: "k" },
      "Keys is public and outputs notes; add an instrument to produce playable audio",
    ],
    [
      "a public unnamed clip",
      { type: "public_clip_unnamed", clip: "b" },
      "Loop is public but has no name, so integrations can only identify it by its id",
    ],
    [
      "a base past a span",
      { type: "input_base_span_exceeds_target", clip: "a", target: core("speed"), base: "in1" },
      "The base on Drums' 'Speed' reaches past what the input accepts (0 – 1); values outside are clamped",
    ],
    [
      "a base past an open input",
      { type: "input_base_span_exceeds_target", clip: "a", target: core("mute"), base: "in1" },
      "The base on Drums' 'Mute' reaches past what the input accepts; values outside are clamped",
    ],
    [
      "a base on a missing clip",
      { type: "input_base_span_exceeds_target", clip: "gone", target: core("speed"), base: "in1" },
      "The base on Unknown clip's input reaches past what the input accepts; values outside are clamped",
    ],
    [
      "a value above its span",
      { type: "stored_value_out_of_span", clip: "a", target: core("speed") },
      "Drums' 'Speed' is stored at 1.235, outside what it accepts (0 – 1); it plays as 1",
    ],
    [
      "a value below a minimum",
      { type: "stored_value_out_of_span", clip: "a", target: core("level") },
      "Drums' 'Level' is stored at 5, outside what it accepts (at least 20); it plays as 20",
    ],
    [
      "a value above a maximum",
      { type: "stored_value_out_of_span", clip: "a", target: core("ceiling") },
      "Drums' 'Ceiling' is stored at 12.5, outside what it accepts (at most 10); it plays as 10",
    ],
    [
      "a value outside swapped bounds",
      { type: "stored_value_out_of_span", clip: "a", target: core("wide") },
      "Drums' 'Wide' is stored at 9, outside what it accepts (2 – 8); it plays as 8",
    ],
    [
      "a device parameter outside its span",
      { type: "stored_value_out_of_span", clip: "a", target: cutoffPath },
      "Drums' 'Channel 1 → Filter → Cutoff' is stored at 25000, outside what it accepts (20 – 20000); " +
        "it plays as 20000",
    ],
    [
      "an instance's tempo outside the context's span",
      {
        type: "stored_value_out_of_span",
        clip: "a",
        target: { type: "instance_context", instance: "i1", context: "tempo" },
      },
      "Drums' 'Keys → Tempo' is stored at 1200.5, outside what it accepts (20 – 999); it plays as 999",
    ],
    [
      "a modulator parameter, which stores nothing",
      {
        type: "stored_value_out_of_span",
        clip: "a",
        target: { type: "modulator_param", modulator: "m1", param: "frequency" },
      },
      "Drums' 'LFO 1 → Frequency' is stored outside what it accepts",
    ],
    [
      "a value of a missing clip",
      { type: "stored_value_out_of_span", clip: "gone", target: core("speed") },
      "Unknown clip's value is stored outside what it accepts",
    ],
    [
      "a bool base",
      {
        type: "source_type_mismatch",
        clip: "a",
        target: core("speed"),
        source: { type: "input", input: "in1" },
        role: "base",
        found: "bool",
        expected: "decimal",
      },
      "Drums' 'Speed' takes decimal values, so 'Drive', which outputs on/off values, can't be its base",
    ],
    [
      "a modulation of a missing clip",
      {
        type: "source_type_mismatch",
        clip: "gone",
        target: core("mute"),
        source: { type: "modulator", modulator: "m1" },
        role: "modulation",
        found: "decimal",
        expected: "bool",
      },
      "Unknown clip's input takes on/off values, so a source, which outputs decimal values, can't modulate it",
    ],
    [
      "a depth to a bool",
      {
        type: "mapping_shape_mismatch",
        clip: "a",
        target: core("mute"),
        source: { type: "modulator", modulator: "m1" },
        expected: "bool",
      },
      "Drums' 'Mute' takes on/off values, so its connection from 'LFO 1' needs an on/off mapping, not a depth",
    ],
    [
      "an on/off mapping to a number",
      {
        type: "mapping_shape_mismatch",
        clip: "a",
        target: core("whole"),
        source: { type: "context", context: "tempo" },
        expected: "integer",
      },
      "Drums' 'Whole' takes whole-number values, so its connection from 'Tempo' needs a depth, " +
        "not an on/off mapping",
    ],
    [
      "a stored bool",
      { type: "stored_value_kind_mismatch", clip: "a", target: core("mode"), found: "bool", expected: "decimal" },
      "Drums' 'Mode' takes decimal values but stores on/off values",
    ],
    [
      "a whole decimal",
      { type: "stored_value_kind_mismatch", clip: "a", target: core("whole"), found: "decimal", expected: "integer" },
      "Drums' 'Whole' takes whole-number values but stores decimal values (3.0)",
    ],
    [
      "an instance's integer",
      {
        type: "stored_value_kind_mismatch",
        clip: "a",
        target: { type: "instance_input", instance: "i1", input: "tone" },
        found: "integer",
        expected: "decimal",
      },
      "Drums' 'Keys → Tone' takes decimal values but stores whole-number values (4)",
    ],
    [
      "a missing value of a core input",
      { type: "stored_value_missing", clip: "a", input: "speed" },
      "Drums' 'Speed' has no stored value, so it plays its default (3.0)",
    ],
    [
      "a missing value of an undeclared input",
      { type: "stored_value_missing", clip: "a", input: "gone" },
      "Drums has an input with no stored value",
    ],
  ])("tells %s", (_, kind, message) => {
    expect(clipLevelMessage(onClip(kind), document)).toBe(message);
  });

  it("fails on a kind it does not know", () => {
    const strange = { type: "haunted", clip: "a" } as unknown as DiagnosticKind;
    expect(() => clipLevelMessage(onClip(strange), document)).toThrow(
      'unhandled diagnostic: {"type":"haunted","clip":"a"}',
    );
    expect(() => channelMessage({ type: "missing_asset", clip: "a", asset: "x" }, document, "step")).toThrow(
      'unhandled channel diagnostic: {"type":"missing_asset","clip":"a","asset":"x"}',
    );
  });
});

describe("viewMessage", () => {
  const step = { type: "channel_step", clip: "a", channel: "ch1", step: "s2" } as const;
  it.each<[string, DiagnosticKind, ChannelContext, string]>([
    ["a type error in a channel", typeError("ch1", "s1"), "channel", "Warm does not accept notes"],
    ["a type error in its step", typeError("ch1", "s1"), "step", "Does not accept notes"],
    [
      "a bypassed type change in its step",
      typeError("ch1", "s1", "bypassed_type_change"),
      "step",
      "Must pass notes through unchanged while bypassed",
    ],
    [
      "a parameter out of span in a channel",
      { type: "stored_value_out_of_span", clip: "a", target: cutoffPath },
      "channel",
      "Filter → Cutoff is stored at 25000, outside what it accepts (20 – 20000); it plays as 20000",
    ],
    [
      "a bool source of a parameter in its step",
      {
        type: "source_type_mismatch",
        clip: "a",
        target: cutoffPath,
        source: { type: "input", input: "in1" },
        role: "modulation",
        found: "bool",
        expected: "decimal",
      },
      "step",
      "Cutoff takes decimal values, so 'Drive', which outputs on/off values, can't modulate it",
    ],
    [
      "a core input's mismatch as the clip tells it",
      { type: "stored_value_out_of_span", clip: "a", target: core("speed") },
      "step",
      "Drums' 'Speed' is stored at 1.235, outside what it accepts (0 – 1); it plays as 1",
    ],
  ])("tells %s", (_, kind, context, message) => {
    expect(viewMessage(at(step, kind), document, context)).toBe(message);
  });
});

describe("grouping", () => {
  const channelAt = (channel: string): DiagnosticLocation => ({ type: "channel", clip: "a", channel });
  const stepAt = (channel: string, step: string): DiagnosticLocation => ({
    type: "channel_step",
    clip: "a",
    channel,
    step,
  });
  const cycle = at(channelAt("ch1"), { type: "mixer_send_cycle", clip: "a", channel: "ch1" }, "warning");
  const unsupported = at(stepAt("ch1", "s1"), typeError("ch1", "s1"));
  const outOfSpan = at(
    stepAt("ch1", "s2"),
    { type: "stored_value_out_of_span", clip: "a", target: cutoffPath },
    "warning",
  );
  const elsewhere = at(stepAt("ch2", "s1"), typeError("ch2", "s1"));

  it("files diagnostics under each clip they name", () => {
    const whole = at({ type: "document" }, { type: "dependency_cycle", members: ["a", "b"] });
    const both = at({ type: "clips", clips: ["a", "b"] }, { type: "dependency_cycle", members: ["a", "b"] });
    const own = at({ type: "instance", clip: "b", instance: "i1" }, { type: "public_clip_unnamed", clip: "b" });
    const byClip = diagnosticsByClip([whole, both, own, cycle]);
    expect([...byClip.keys()]).toEqual(["a", "b"]);
    expect(byClip.get("a")).toEqual([both, cycle]);
    expect(byClip.get("b")).toEqual([both, own]);
  });

  it("gathers a channel's problems from the channel and its steps, each message once", () => {
    expect(channelProblems([cycle, unsupported, outOfSpan, unsupported, elsewhere], document, "a", "ch1")).toEqual({
      messages: [
        "Creates a cycle",
        "Warm does not accept notes",
        "Filter → Cutoff is stored at 25000, outside what it accepts (20 – 20000); it plays as 20000",
      ],
      severity: "error",
    });
    expect(channelProblems([cycle], document, "b", "ch1")).toEqual({ messages: [], severity: "warning" });
  });

  it("gathers a step's problems from that step alone", () => {
    expect(stepProblems([cycle, unsupported, outOfSpan, outOfSpan], document, "a", "ch1", "s2")).toEqual({
      messages: ["Cutoff is stored at 25000, outside what it accepts (20 – 20000); it plays as 20000"],
      severity: "warning",
    });
  });

  it("sums a clip's type errors up after its other messages", () => {
    const twoSteps = [unsupported, at(stepAt("ch1", "s2"), typeError("ch1", "s2")), elsewhere];
    expect(clipMessages([unsupported, cycle, ...twoSteps, cycle], document)).toEqual([
      "Drums: Channel 1 → Creates a cycle",
      "Drums has type errors in 2 channels",
    ]);
    expect(clipMessages([unsupported, unsupported], document)).toEqual(["Drums has a type error in 1 channel"]);
    expect(clipMessages([], document)).toEqual([]);
  });

  it.each<[Severity[], Severity]>([
    [["error", "warning"], "error"],
    [["warning", "error"], "error"],
    [["warning"], "warning"],
    [[], "warning"],
  ])("folds %o to %s", (severities, folded) => {
    expect(severityFold(severities)).toBe(folded);
  });
});
