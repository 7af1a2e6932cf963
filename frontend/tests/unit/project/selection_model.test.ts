import { describe, expect, it } from "vitest";
import {
  effectiveMixerSelection,
  inspectorSelection,
  locationClip,
  type EditorSelection,
  type InspectorInputs,
  type MixerSelection,
} from "../../../src/project/selection_model";
import { convertClip } from "../../../src/stores/document/model";
import type { DiagnosticLocation } from "../../../src/vocabulary/diagnostic_messages";
import { channel, clipState, device } from "../../support/document_builder";

const instance = { clip: "other", input_values: {} };

// A clip with the instances "i1" and "i2", channels "main" (a device at step "s1") and "bus" (none).
const mixed = convertClip(
  clipState({
    clip: { kind: "sequence", instances: ["i1", "i2"] },
    instances: { i1: instance, i2: instance },
    core: { type: "sequence", stages: ["i1", "i2"] },
    mixer: { channels: ["main", "bus"], outputs: ["main"] },
    channels: { main: channel("Main", undefined, [device("s1")]), bus: channel("Bus") },
  }),
);

const loop = (child: string | null) =>
  convertClip(
    clipState({
      clip: { kind: "loop", instances: child === null ? [] : [child] },
      instances: child === null ? {} : { [child]: instance },
      core: { type: "loop", child },
    }),
  );

describe("effectiveMixerSelection", () => {
  const cases: [string, MixerSelection | null, MixerSelection | null][] = [
    ["no selection", null, null],
    ["a channel that exists", { type: "channel", id: "bus" }, { type: "channel", id: "bus" }],
    ["a channel that is gone", { type: "channel", id: "gone" }, null],
    [
      "an effect that exists",
      { type: "effect", channelId: "main", step: "s1" },
      { type: "effect", channelId: "main", step: "s1" },
    ],
    [
      "an effect whose device is gone",
      { type: "effect", channelId: "main", step: "s9" },
      { type: "channel", id: "main" },
    ],
    ["an effect whose channel is gone", { type: "effect", channelId: "gone", step: "s1" }, null],
  ];
  it.each(cases)("%s", (_, selection, expected) => {
    expect(effectiveMixerSelection(mixed, selection)).toEqual(expected);
  });

  it("is none without a clip", () => {
    expect(effectiveMixerSelection(undefined, { type: "channel", id: "main" })).toBeNull();
  });
});

describe("inspectorSelection", () => {
  const base: InspectorInputs = {
    explorer: { type: "entries", entries: [] },
    clipId: "c",
    clip: mixed,
    source: null,
    mode: "editor",
    editor: null,
    mixer: { type: "channel", id: "main" },
  };
  const editor = (selection: EditorSelection): Partial<InspectorInputs> => ({ editor: selection });
  const whole = { type: "clip", id: "c" };
  const cases: [string, Partial<InspectorInputs>, unknown][] = [
    ["the project in the explorer wins over everything", { explorer: { type: "project" } }, { type: "project" }],
    ["no clip selected", { clipId: null, clip: undefined }, null],
    [
      "a selected source wins over the editor",
      { source: { type: "input", input: "in" }, ...editor({ type: "stack_layer", instance: "i1" }) },
      { type: "source", clipId: "c", source: { type: "input", input: "in" } },
    ],
    ["nothing selected in the editor", {}, whole],
    ["notes", editor({ type: "notes", ids: new Set(["n1"]) }), whole],
    [
      "one timeline item",
      editor({ type: "timeline_items", ids: new Set(["i2"]) }),
      { type: "timeline_item", clipId: "c", instance: "i2" },
    ],
    ["two timeline items", editor({ type: "timeline_items", ids: new Set(["i1", "i2"]) }), whole],
    ["a vanished timeline item", editor({ type: "timeline_items", ids: new Set(["gone"]) }), whole],
    [
      "a stage",
      editor({ type: "sequence_stage", instance: "i1" }),
      { type: "sequence_stage", clipId: "c", instance: "i1" },
    ],
    ["a layer", editor({ type: "stack_layer", instance: "i2" }), { type: "stack_layer", clipId: "c", instance: "i2" }],
    [
      "an option",
      editor({ type: "choice_option", instance: "i1" }),
      { type: "choice_option", clipId: "c", instance: "i1" },
    ],
    ["a vanished stage", editor({ type: "sequence_stage", instance: "gone" }), whole],
    [
      "a stage of a clip that vanished",
      { clip: undefined, ...editor({ type: "sequence_stage", instance: "i1" }) },
      whole,
    ],
    ["a loop's child", { clip: loop("i1"), ...editor({ type: "loop_child" }) }, { type: "loop_child", clipId: "c" }],
    ["a loop without a child", { clip: loop(null), ...editor({ type: "loop_child" }) }, whole],
    ["a loop child selection on another kind", editor({ type: "loop_child" }), whole],
    ["the mixer with a channel", { mode: "mixer" }, { type: "channel", clipId: "c", channelId: "main" }],
    [
      "the mixer with an effect",
      { mode: "mixer", mixer: { type: "effect", channelId: "main", step: "s1" } },
      { type: "effect", clipId: "c", channelId: "main", step: "s1" },
    ],
    ["the mixer with nothing selected", { mode: "mixer", mixer: null }, whole],
    [
      "the mixer ignores the editor's selection",
      { mode: "mixer", mixer: null, ...editor({ type: "stack_layer", instance: "i1" }) },
      whole,
    ],
  ];
  it.each(cases)("%s", (_, change, expected) => {
    expect(inspectorSelection({ ...base, ...change })).toEqual(expected);
  });
});

describe("locationClip", () => {
  const cases: [DiagnosticLocation, string | undefined][] = [
    [{ type: "document" }, undefined],
    [{ type: "clips", clips: ["a", "b"] }, "a"],
    [{ type: "clips", clips: [] }, undefined],
    [{ type: "clip", clip: "a" }, "a"],
    [{ type: "instance", clip: "a", instance: "i" }, "a"],
    [{ type: "channel", clip: "a", channel: "ch" }, "a"],
    [{ type: "channel_step", clip: "a", channel: "ch", step: "s" }, "a"],
  ];
  it.each(cases)("%j goes to %s", (location, clip) => {
    expect(locationClip(location)).toBe(clip);
  });
});
