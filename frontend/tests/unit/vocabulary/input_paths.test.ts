import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ContextDefinition } from "../../../src/backend/protocol/answers";
import type { ChannelSource, InputPath } from "../../../src/backend/protocol/values";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import { convertDocument } from "../../../src/stores/document/model";
import { type ChannelFeed, channelSourceName, upmixedSources } from "../../../src/vocabulary/channel_sources";
import { inputPathLabel, inputPathSegments } from "../../../src/vocabulary/input_paths";
import { inputDefinition } from "../../../src/vocabulary/modulation_rules";
import { channel, clipState, device, documentView, quantityParam } from "../../support/document_builder";

const tempoInput = { name: "Tempo", default_value: { type: "decimal", value: 120 }, min: 20, max: 999 };
const tempo = { context: "tempo", input: tempoInput, source: null } as ContextDefinition;
const decimal = (value: number) => ({ type: "decimal", value });
const definition = (name: string) => ({ name, default_value: decimal(0), min: null, max: null });

const cutoff = { ...quantityParam("cutoff"), name: "Cutoff" };
const document = convertDocument(
  documentView({
    clips: {
      host: clipState({
        clip: {
          kind: "stack",
          name: "Host",
          core_inputs: { "enabled:i1": definition(""), gain: definition(""), pan: definition("Pan Pos") },
          instances: ["i1", "i2", "i3"],
        },
        core: { kind: "stack", layers: [{ instance: "i1", enabled_input: "enabled:i1" }] },
        instances: {
          i1: { clip: "pad", input_values: {} },
          i2: { clip: "gone", input_values: {} },
          i3: { clip: "split", input_values: {} },
        },
        mixer: { channels: ["c1", "c2"], outputs: ["c1"] },
        channels: {
          c1: channel("Main", undefined, [device("s0", [], { label: "Warm" })]),
          c2: channel(null, undefined, [device("s1", [cutoff], { name: "Filter", kind: "filter" })]),
        },
        patch: { modulators: ["m1", "m2"] },
        modulators: { m1: { name: null, content: { type: "lfo" } }, m2: { name: null, content: { type: "lfo" } } },
      }),
      pad: clipState({ clip: { name: "Pad", inputs: { x: definition("Brightness"), y: definition("") } } }),
      // Two outputs: its outputs are told apart by channel.
      split: clipState({
        clip: { name: "bass" },
        mixer: { channels: ["o1", "o2"], outputs: ["o1", "o2"] },
        channels: { o1: channel("Left"), o2: channel(null) },
      }),
    },
  }),
);
const host = document.clips["host"];

beforeEach(() => installContexts([tempo]));
afterEach(() => uninstallContexts());

describe("inputPathLabel", () => {
  it.each<[InputPath, string]>([
    [{ type: "core_input", input: "enabled:i1" }, "Layer 1 Enabled"],
    [{ type: "core_input", input: "gain" }, "Gain"],
    [{ type: "core_input", input: "pan" }, "Pan Pos"],
    [{ type: "core_input", input: "undeclared" }, "Undeclared"],
    [{ type: "instance_input", instance: "i1", input: "x" }, "Pad → Brightness"],
    [{ type: "instance_input", instance: "i1", input: "y" }, "Pad → Input"],
    [{ type: "instance_input", instance: "i2", input: "x" }, "Unknown"],
    [{ type: "instance_input", instance: "nowhere", input: "x" }, "Unknown"],
    [{ type: "instance_context", instance: "i1", context: "tempo" }, "Pad → Tempo"],
    [{ type: "instance_context", instance: "i2", context: "tempo" }, "Unknown"],
    [{ type: "device_param", channel: "c2", step: "s1", param: "cutoff" }, "Channel 2 → Filter → Cutoff"],
    [{ type: "device_param", channel: "c1", step: "s0", param: "gone" }, "Main → Warm → Param"],
    [{ type: "device_param", channel: "c2", step: "gone", param: "cutoff" }, "Channel 2 → Param"],
    [{ type: "device_param", channel: "gone", step: "s1", param: "cutoff" }, "Unknown → Param"],
    [{ type: "modulator_param", modulator: "m2", param: "frequency" }, "LFO 2 → Frequency"],
    [{ type: "modulator_param", modulator: "m1", param: "phase" }, "LFO 1 → phase"],
    [{ type: "modulator_param", modulator: "gone", param: "frequency" }, "Unknown → Param"],
  ])("of %o is %s", (path, label) => {
    expect(inputPathLabel(host, path, document)).toBe(label);
  });

  it("gives each segment its role", () => {
    const roles = (path: InputPath) => inputPathSegments(host, path, document).map((segment) => segment.role);
    expect(roles({ type: "device_param", channel: "c2", step: "s1", param: "cutoff" })).toEqual([
      "channel",
      "device",
      "parameter",
    ]);
    expect(roles({ type: "instance_context", instance: "i1", context: "tempo" })).toEqual(["clip", "input"]);
    expect(roles({ type: "modulator_param", modulator: "gone", param: "rate" })).toEqual(["unknown", "parameter"]);
    expect(inputPathSegments(undefined, { type: "core_input", input: "gain" }, document)).toEqual([
      { label: "Unknown", role: "unknown" },
    ]);
  });
});

describe("inputDefinition", () => {
  it("finds the declaration a path addresses", () => {
    if (!host) throw new Error("fixture lacks the host");
    expect(inputDefinition(host, { type: "core_input", input: "pan" }, document)?.name).toBe("Pan Pos");
    expect(inputDefinition(host, { type: "instance_input", instance: "i1", input: "x" }, document)?.name).toBe(
      "Brightness",
    );
    expect(inputDefinition(host, { type: "instance_context", instance: "i1", context: "tempo" }, document)).toBe(
      tempoInput,
    );
    expect(inputDefinition(host, { type: "core_input", input: "undeclared" }, document)).toBeUndefined();
    expect(inputDefinition(host, { type: "instance_input", instance: "i2", input: "x" }, document)).toBeUndefined();
    expect(
      inputDefinition(host, { type: "device_param", channel: "c2", step: "s1", param: "cutoff" }, document),
    ).toBeUndefined();
  });
});

describe("channel sources", () => {
  it.each<[ChannelFeed, string]>([
    [{ type: "send", channel: "c2", step: "s9" }, "Channel 2"],
    [{ type: "send", channel: "gone" }, "Unknown"],
    [{ type: "core_output", output: "main" }, "Host"],
    [{ type: "instance_output", instance: "i1", output: "main" }, "Pad"],
    [{ type: "instance_output", instance: "i3", output: "o1" }, "bass / Left"],
    [{ type: "instance_output", instance: "i3", output: "o2" }, "bass / Channel 2"],
    [{ type: "instance_output", instance: "i2", output: "main" }, "Unknown"],
  ])("names %o %s", (from, name) => {
    expect(channelSourceName(host, from, document)).toBe(name);
  });

  it("names nothing of a missing clip or an origin it does not know", () => {
    expect(channelSourceName(undefined, { type: "core_output", output: "main" }, document)).toBe("Unknown");
    expect(channelSourceName(host, { type: "sidechain" } as unknown as ChannelFeed, document)).toBe("Unknown");
    expect(inputPathLabel(host, { type: "macro" } as unknown as InputPath, document)).toBe("Unknown");
  });

  it("lists a channel's upmixed sources in locale order", () => {
    const source = (source: ChannelSource) => ({ type: "source", source });
    const upmixes = [
      { clip: "host", channel: "c1", from: source({ type: "instance_output", instance: "i1", output: "main" }) },
      { clip: "host", channel: "c1", from: { type: "send", channel: "c2", step: "s1" } },
      { clip: "host", channel: "c1", from: source({ type: "instance_output", instance: "i3", output: "o1" }) },
      { clip: "host", channel: "c2", from: source({ type: "core_output", output: "main" }) },
      { clip: "pad", channel: "c1", from: source({ type: "core_output", output: "main" }) },
    ];
    // Code-unit order would put "Pad" before "bass".
    expect(upmixedSources(upmixes, "host", "c1", document)).toEqual(["bass / Left", "Channel 2", "Pad"]);
    expect(upmixedSources(upmixes, "host", "gone", document)).toEqual([]);
  });
});
