import { createRoot } from "solid-js";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { PreviewPhase } from "../../../../src/backend/protocol/command";
import type { InputPath, Source } from "../../../../src/backend/protocol/values";
import {
  createPreviews,
  depthKey,
  inputKey,
  previewInputValue,
  previewModulationDepth,
  type Previews,
} from "../../../../src/stores/document/previews";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";

const lfo: Source = { type: "modulator", modulator: "m1" };

describe("preview keys", () => {
  it.each<[InputPath, string[]]>([
    [{ type: "core_input", input: "gain" }, ["core_input", "gain"]],
    [{ type: "instance_input", instance: "i1", input: "x" }, ["instance_input", "i1", "x"]],
    [{ type: "instance_context", instance: "i1", context: "tempo" }, ["instance_context", "i1", "tempo"]],
    [{ type: "device_param", channel: "ch", step: "s1", param: "q" }, ["device_param", "ch", "s1", "q"]],
    [{ type: "modulator_param", modulator: "m2", param: "rate" }, ["modulator_param", "m2", "rate"]],
  ])("of %j", (path, parts) => {
    expect(inputKey("c", path)).toBe(JSON.stringify(["c", ...parts]));
    expect(depthKey("c", path, lfo)).toBe(JSON.stringify(["c", "modulator", "m1", ...parts]));
  });

  it.each<[Source, string]>([
    [{ type: "input", input: "in1" }, '["c","input","in1","core_input","gain"]'],
    [{ type: "context", context: "tempo" }, '["c","context","tempo","core_input","gain"]'],
  ])("of the depth from %j", (source, key) => {
    expect(depthKey("c", { type: "core_input", input: "gain" }, source)).toBe(key);
  });

  it("refuses a path of no known type", () => {
    const path = { type: "output", output: "main" } as unknown as InputPath;
    expect(() => inputKey("c", path)).toThrow(new Error('unhandled input path: {"type":"output","output":"main"}'));
  });
});

describe("the preview store", () => {
  const gain: InputPath = { type: "core_input", input: "gain" };
  let previews: Previews;
  let dispose: () => void;
  let fake: FakeBackend;
  beforeEach(() => {
    fake = installFakeBackend();
    fake.onCommand("audio_engine.preview_input_value", ok({ sent: true }));
    fake.onCommand("audio_engine.preview_modulation_depth", ok({ sent: true }));
    dispose = createRoot((disposeRoot) => {
      previews = createPreviews();
      return disposeRoot;
    });
  });
  afterEach(() => {
    dispose();
    uninstallFakeBackend();
  });

  it("sets values on move, removes them on cancel or clear, and refuses other phases", () => {
    previews.applyInputPhase("c", gain, { type: "move", value: 0.25 });
    previews.applyDepthPhase("c", gain, lfo, { type: "move", value: -0.5 });
    expect(previews.inputValue("c", gain)).toBe(0.25);
    expect(previews.depth("c", gain, lfo)).toBe(-0.5);
    expect(previews.inputs).toEqual({ [inputKey("c", gain)]: 0.25 });
    expect(previews.depth("c", gain, { type: "input", input: "m1" })).toBeUndefined();

    previews.applyInputPhase("c", gain, { type: "cancel" });
    previews.clearDepth("c", gain, lfo);
    expect(previews.inputs).toEqual({});
    expect(previews.depths).toEqual({});

    const phase = { type: "hold" } as unknown as PreviewPhase;
    expect(() => previews.applyInputPhase("c", gain, phase)).toThrow(
      new Error('unhandled preview phase: {"type":"hold"}'),
    );
  });

  it("previews through the store, then the audio engine", async () => {
    const playing = previewInputValue(previews, "c", gain, { type: "move", value: 0.75 });
    expect(previews.inputValue("c", gain)).toBe(0.75);
    await playing;
    await previewModulationDepth(previews, "c", lfo, gain, { type: "move", value: 0.3 });
    expect(previews.depth("c", gain, lfo)).toBe(0.3);
    expect(fake.requests.map((sent) => sent.request)).toEqual([
      {
        scope: "audio_engine",
        command: { action: "preview_input_value", clip: "c", target: gain, phase: { type: "move", value: 0.75 } },
      },
      {
        scope: "audio_engine",
        command: {
          action: "preview_modulation_depth",
          clip: "c",
          source: lfo,
          target: gain,
          phase: { type: "move", value: 0.3 },
        },
      },
    ]);
  });
});
