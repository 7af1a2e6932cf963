import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectMutation } from "../../../src/backend/protocol/project_mutation";
import type { InputPath, Source } from "../../../src/backend/protocol/values";
import { useClip } from "../../../src/modulation/use_clip";
import { useContextValues } from "../../../src/modulation/use_context_values";
import { useMixer } from "../../../src/modulation/use_mixer";
import { usePatch } from "../../../src/modulation/use_patch";
import { useStack } from "../../../src/modulation/use_stack";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import { runInDocument, tempoContext } from "../../support/clip_harness";
import { channel, clipState, device, mono, quantityParam, stereo } from "../../support/document_builder";
import { held, installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";

const layer = (instance: string, enabled_input?: string) => ({ instance, ...(enabled_input ? { enabled_input } : {}) });

const clips = () => ({
  main: clipState({
    clip: { name: "Main" },
    mixer: { channels: ["ch1", "ch2"], outputs: ["ch1"] },
    channels: { ch1: channel("One", stereo, [device("s1", [quantityParam("gain")])]), ch2: channel(null, mono) },
  }),
  stack: clipState({
    clip: {
      kind: "stack",
      core_input_values: {
        en_a: { type: "bool", value: false },
        en_b: { type: "bool", value: true },
        en_d: { type: "integer", value: 0 },
      },
    },
    core: {
      kind: "stack",
      layers: [layer("a", "en_a"), layer("b", "en_b"), layer("c"), layer("d", "en_d"), layer("e", "en_e")],
    },
  }),
});

function models() {
  return {
    clip: useClip("main"),
    mixer: useMixer("main"),
    stack: useStack("stack"),
    missingStack: useStack("gone"),
    patch: usePatch("main"),
    contexts: useContextValues(),
  };
}
type Models = ReturnType<typeof models>;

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

const open = (properties = {}) => runInDocument(fake, models, { clips: clips(), properties });
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const sentMutations = () =>
  fake.requests
    .filter((sent) => sent.command === "mutate")
    .map((sent) => (sent.request as { mutation: unknown }).mutation);

const gain: InputPath = { type: "core_input", input: "gain" };
const lfo: Source = { type: "modulator", modulator: "m1" };
const output = { type: "core_output", output: "audio" } as const;
const made = expect.any(String) as unknown as string;

describe("clip-bound actions", () => {
  it.each<[string, (models: Models) => Promise<unknown>, ProjectMutation]>([
    ["rename", (m) => m.clip.actions.rename("Lead"), { action: "clip_rename", clip: "main", name: "Lead" }],
    ["setDescription", (m) => m.clip.actions.setDescription("hi"), {
      action: "clip_set_description",
      clip: "main",
      description: "hi",
    }],
    ["setColor", (m) => m.clip.actions.setColor({ palette_index: 3 }), {
      action: "clip_set_color",
      clip: "main",
      color: { palette_index: 3 },
    }],
    ["setPublic", (m) => m.clip.actions.setPublic(true), { action: "clip_set_public", clip: "main", public: true }],
    ["connectSource", (m) => m.clip.actions.connectSource(lfo, gain, { type: "number", depth: 0.5 }), {
      action: "connect_source",
      clip: "main",
      source: lfo,
      target: gain,
      mapping: { type: "number", depth: 0.5 },
    }],
    ["disconnectSource", (m) => m.clip.actions.disconnectSource(lfo, gain), {
      action: "disconnect_source",
      clip: "main",
      source: lfo,
      target: gain,
    }],
    ["setModulationMapping", (m) => m.clip.actions.setModulationMapping(lfo, gain, { type: "bool" }), {
      action: "set_modulation_mapping",
      clip: "main",
      source: lfo,
      target: gain,
      mapping: { type: "bool" },
    }],
    ["setInputValue", (m) => m.clip.actions.setInputValue(gain, { type: "decimal", value: 2 }), {
      action: "set_input_value",
      clip: "main",
      target: gain,
      value: { type: "decimal", value: 2 },
    }],
    ["setInputBase", (m) => m.clip.actions.setInputBase(gain, lfo), {
      action: "set_input_base",
      clip: "main",
      target: gain,
      source: lfo,
    }],
    ["clearInputBase", (m) => m.clip.actions.clearInputBase(gain), {
      action: "clear_input_base",
      clip: "main",
      target: gain,
    }],
    ["connectChannel", (m) => m.clip.actions.connectChannel(output, "ch1"), {
      action: "connect_channel",
      clip: "main",
      source: output,
      channel: "ch1",
    }],
    ["disconnectChannel", (m) => m.clip.actions.disconnectChannel(output, "ch1"), {
      action: "disconnect_channel",
      clip: "main",
      source: output,
      channel: "ch1",
    }],
    ["insertChannel", (m) => m.mixer.actions.insertChannel("Bus", 1, mono), {
      action: "mixer_insert_channel",
      clip: "main",
      id: made,
      name: "Bus",
      index: 1,
      data_type: mono,
    }],
    ["removeChannel", (m) => m.mixer.actions.removeChannel("ch2"), {
      action: "mixer_remove_channel",
      clip: "main",
      channel: "ch2",
    }],
    ["renameChannel", (m) => m.mixer.actions.renameChannel("ch2", null), {
      action: "mixer_rename_channel",
      clip: "main",
      channel: "ch2",
      name: null,
    }],
    ["setChannelDataType", (m) => m.mixer.actions.setChannelDataType("ch2", stereo), {
      action: "mixer_set_channel_data_type",
      clip: "main",
      channel: "ch2",
      data_type: stereo,
    }],
    ["insertDevice", (m) => m.mixer.actions.insertDevice("ch1", "delay", 0), {
      action: "mixer_insert_device",
      clip: "main",
      channel: "ch1",
      kind: "delay",
      index: 0,
      step: made,
    }],
    ["removeDevice", (m) => m.mixer.actions.removeDevice("ch1", "s1"), {
      action: "mixer_remove_step",
      clip: "main",
      channel: "ch1",
      step: "s1",
    }],
    ["moveDevice", (m) => m.mixer.actions.moveDevice("ch1", "s1", 2), {
      action: "mixer_move_step",
      clip: "main",
      channel: "ch1",
      step: "s1",
      to_index: 2,
    }],
    ["moveToParent", (m) => m.mixer.actions.moveToParent("ch1", "s1"), {
      action: "mixer_move_to_parent",
      clip: "main",
      channel: "ch1",
      step: "s1",
      to_stereo: made,
    }],
    ["setStepBypassed", (m) => m.mixer.actions.setStepBypassed("ch1", "s1", true), {
      action: "mixer_set_step_bypassed",
      clip: "main",
      channel: "ch1",
      step: "s1",
      bypassed: true,
    }],
    ["setStepLabel", (m) => m.mixer.actions.setStepLabel("ch1", "s1", "Warm"), {
      action: "mixer_set_step_label",
      clip: "main",
      channel: "ch1",
      step: "s1",
      label: "Warm",
    }],
    ["insertLayer", (m) => m.stack.insertLayer("main", 2), {
      action: "stack_insert_layer",
      stack: "stack",
      clip: "main",
      instance: made,
      index: 2,
    }],
    ["setLayerEnabled", (m) => m.stack.setLayerEnabled("a", true), {
      action: "set_input_value",
      clip: "stack",
      target: { type: "core_input", input: "en_a" },
      value: { type: "bool", value: true },
    }],
    ["insertModulator", (m) => m.patch.insertModulator("lfo", 0), {
      action: "insert_modulator",
      clip: "main",
      id: made,
      kind: "lfo",
      index: 0,
    }],
    ["removeModulator", (m) => m.patch.removeModulator("m1"), {
      action: "remove_modulator",
      clip: "main",
      modulator: "m1",
    }],
    ["renameModulator", (m) => m.patch.renameModulator("m1", "Sway"), {
      action: "rename_modulator",
      clip: "main",
      modulator: "m1",
      name: "Sway",
    }],
    ["set a context value", (m) => m.contexts.set("tempo", { type: "decimal", value: 90 }), {
      action: "document_set_context_value",
      context: "tempo",
      value: { type: "decimal", value: 90 },
    }],
  ])("%s sends its edit", async (_name, act, mutation) => {
    fake.onMutation(`project.${mutation.action}`, held);
    const { result } = await open();
    void act(result);
    await flush();
    expect(sentMutations()).toEqual([mutation]);
  });

  it("switches nothing on a layer without an enabled input", async () => {
    const { result } = await open();
    await result.stack.setLayerEnabled("c", false);
    await result.missingStack.setLayerEnabled("a", false);
    expect(sentMutations()).toEqual([]);
  });
});

describe("clip part hooks", () => {
  it.each<[string, string, boolean]>([
    ["a stored false", "a", false],
    ["a stored true", "b", true],
    ["no enabled input", "c", true],
    ["a stored value of another type", "d", true],
    ["nothing stored", "e", true],
    ["no such layer", "z", true],
  ])("counts a layer with %s as enabled: %s", async (_case, instance, enabled) => {
    const { result } = await open();
    expect(result.stack.isLayerEnabled(instance)).toBe(enabled);
  });

  it("reads a stack's layers only from a stack clip", async () => {
    const { result } = await open();
    expect(result.stack.stack()?.layers.map((entry) => entry.instance)).toEqual(["a", "b", "c", "d", "e"]);
    expect(result.missingStack.stack()).toBeUndefined();
    expect(result.missingStack.isLayerEnabled("a")).toBe(true);
  });

  it("reads the mixer's channels and devices, empty for what is not there", async () => {
    const { result } = await open();
    const { selectors } = result.mixer;
    expect(selectors.channelCount()).toBe(2);
    expect(selectors.channel("ch1")?.name).toBe("One");
    expect(selectors.channelDevices("ch1").map((entry) => entry.step)).toEqual(["s1"]);
    expect([selectors.channel("nope"), selectors.channelDevices("nope")]).toEqual([undefined, []]);
    expect(result.patch.patch()?.order).toEqual([]);
  });

  it("reads the project's context values and the contexts a clip needs", async () => {
    fake.onQuery(
      "project.clip_contexts",
      ok({ type: "clip_contexts", contexts: [{ clip: "main", needs: ["tempo"], provides: [] }] }),
    );
    const { result } = await open({ context_values: [{ context: "tempo", value: { type: "decimal", value: 128 } }] });
    const { contexts } = result;
    await vi.waitFor(() => expect(contexts.needs("main")).toEqual(["tempo"]));
    expect(contexts.needs("stack")).toEqual([]);
    expect(contexts.value("tempo")).toEqual({ type: "decimal", value: 128 });
    expect(contexts.tempo()).toBe(128);
  });

  it("fails on a tempo that isn't a decimal", async () => {
    const { result } = await open({ context_values: [{ context: "tempo", value: { type: "integer", value: 128 } }] });
    expect(() => result.contexts.tempo()).toThrow(new Error("Tempo is a decimal, not a integer"));
  });
});
