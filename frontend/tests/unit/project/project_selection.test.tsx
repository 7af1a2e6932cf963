import { createRoot } from "solid-js";
import { createStore } from "solid-js/store";
import { afterEach, describe, expect, it } from "vitest";
import { createProjectSelection, type ProjectSelection } from "../../../src/project/project_selection";
import { convertClip, type Clip } from "../../../src/stores/document/model";
import type { DiagnosticLocation } from "../../../src/vocabulary/diagnostic_messages";
import { channel, clipState, device } from "../../support/document_builder";

let dispose: (() => void) | undefined;
afterEach(() => dispose?.());

// "a" has the channels "a1" (a device at step "s1") and "a2"; "b" has "b1"; "empty" has none.
function setUp() {
  const [clips, setClips] = createStore<Record<string, Clip>>({
    a: convertClip(
      clipState({
        mixer: { channels: ["a1", "a2"], outputs: ["a1"] },
        channels: { a1: channel("One", undefined, [device("s1")]), a2: channel("Two") },
      }),
    ),
    b: convertClip(clipState({ mixer: { channels: ["b1"], outputs: ["b1"] }, channels: { b1: channel("B") } })),
    empty: convertClip(clipState()),
  });
  const selection = createRoot((disposeRoot) => {
    dispose = disposeRoot;
    return createProjectSelection((clip) => clips[clip]);
  });
  return { selection, setClips };
}

// Everything the window's state holds, for comparing before and after.
function snapshot(selection: ProjectSelection) {
  return {
    clip: selection.selectedClip(),
    mode: selection.mode(),
    editor: selection.editorSelection(),
    mixer: selection.mixerSelection(),
    source: selection.selectedSource(),
    explorer: selection.explorerSelection(),
    modulation: selection.modulationPanelOpen(),
    revealed: selection.revealedTarget(),
    problems: selection.problemsPanelOpen(),
  };
}

describe("selecting a clip", () => {
  it("starts with nothing selected and both panels closed", () => {
    const { selection } = setUp();
    expect(snapshot(selection)).toEqual({
      clip: null,
      mode: "editor",
      editor: null,
      mixer: null,
      source: null,
      explorer: { type: "entries", entries: [] },
      modulation: false,
      revealed: null,
      problems: false,
    });
    expect(selection.inspectorSelection()).toBeNull();
  });

  it("selects the first channel and clears the editor selection and the source", () => {
    const { selection } = setUp();
    selection.selectClip("b");
    selection.setEditorSelection({ type: "stack_layer", instance: "x" });
    selection.inspectorSelect({ type: "source", clipId: "b", source: { type: "input", input: "in" } });
    selection.selectClip("a");
    expect(snapshot(selection)).toMatchObject({
      clip: "a",
      editor: null,
      mixer: { type: "channel", id: "a1" },
      source: null,
    });
  });

  it("keeps the editor selection, the mixer selection and the source when the clip is already selected", () => {
    const { selection } = setUp();
    selection.selectClip("a");
    selection.setMixerSelection({ type: "effect", channelId: "a1", step: "s1" });
    selection.setEditorSelection({ type: "sequence_stage", instance: "x" });
    selection.inspectorSelect({ type: "source", clipId: "a", source: { type: "modulator", modulator: "m" } });
    const before = snapshot(selection);
    selection.selectClip("a");
    expect(snapshot(selection)).toEqual(before);
    expect(before.source).toEqual({ type: "modulator", modulator: "m" });
  });

  it.each([
    ["a clip without channels", "empty"],
    ["a clip the document doesn't hold", "gone"],
    ["no clip", null],
  ])("leaves no mixer selection for %s", (_, clip) => {
    const { selection } = setUp();
    selection.selectClip("a");
    selection.selectClip(clip);
    expect(selection.mixerSelection()).toBeNull();
    expect(selection.effectiveMixerSelection()).toBeNull();
  });
});

describe("the derived selections", () => {
  it("follow the document: a deleted device shows its channel, a deleted channel nothing", () => {
    const { selection, setClips } = setUp();
    selection.selectClip("a");
    selection.setMode("mixer");
    selection.setMixerSelection({ type: "effect", channelId: "a1", step: "s1" });
    expect(selection.inspectorSelection()).toEqual({ type: "effect", clipId: "a", channelId: "a1", step: "s1" });

    setClips("a", "mixer", "channels", "a1", "devices", []);
    expect(selection.effectiveMixerSelection()).toEqual({ type: "channel", id: "a1" });
    expect(selection.inspectorSelection()).toEqual({ type: "channel", clipId: "a", channelId: "a1" });

    // Setting a store key to undefined deletes it.
    setClips("a", "mixer", "channels", "a1", undefined as never);
    expect(selection.effectiveMixerSelection()).toBeNull();
    expect(selection.inspectorSelection()).toEqual({ type: "clip", id: "a" });
    // What was set stays; only what is seen degrades.
    expect(selection.mixerSelection()).toEqual({ type: "effect", channelId: "a1", step: "s1" });
  });
});

describe("leaving the project selection", () => {
  // Revealing a target in the selected clip keeps its selected source.
  const changes: [string, (selection: ProjectSelection) => void, boolean][] = [
    ["switching the clip tab", (selection) => selection.setMode("mixer"), true],
    ["clicking in the mixer", (selection) => selection.setMixerSelection({ type: "channel", id: "a2" }), true],
    ["clicking in the editor", (selection) => selection.setEditorSelection({ type: "loop_child" }), true],
    ["selecting in the inspector", (selection) => selection.inspectorSelect({ type: "clip", id: "a" }), true],
    ["revealing a target", (selection) => selection.revealTarget("a", { type: "core_input", input: "x" }), false],
  ];
  it.each(changes)("%s returns the explorer to an empty selection", (_, change, clearsSource) => {
    const { selection } = setUp();
    selection.selectClip("a");
    selection.inspectorSelect({ type: "source", clipId: "a", source: { type: "input", input: "in" } });
    selection.setExplorerSelection({ type: "project" });
    expect(selection.inspectorSelection()).toEqual({ type: "project" });
    change(selection);
    expect(selection.explorerSelection()).toEqual({ type: "entries", entries: [] });
    expect(selection.selectedSource()).toEqual(clearsSource ? null : { type: "input", input: "in" });
  });

  it("keeps an explorer selection of entries", () => {
    const { selection } = setUp();
    const entries = { type: "entries" as const, entries: [{ type: "clip" as const, id: "a" }] };
    selection.setExplorerSelection(entries);
    selection.setMode("mixer");
    expect(selection.explorerSelection()).toBe(entries);
  });
});

describe("opening sources and targets", () => {
  it("selects a source of another clip and opens the modulation panel", () => {
    const { selection } = setUp();
    selection.selectClip("a");
    selection.selectSource("b", { type: "context", context: "tempo" } as never);
    expect(snapshot(selection)).toMatchObject({
      clip: "b",
      mixer: { type: "channel", id: "b1" },
      source: { type: "context", context: "tempo" },
      modulation: true,
    });
  });

  it("reveals a target as a new request each time, even the same one", () => {
    const { selection } = setUp();
    const target = { type: "core_input", input: "x" } as const;
    selection.revealTarget("a", target);
    const first = selection.revealedTarget();
    selection.toggleModulationPanel();
    selection.revealTarget("a", target);
    expect(selection.revealedTarget()).toEqual({ target });
    expect(selection.revealedTarget()).not.toBe(first);
    expect(selection.modulationPanelOpen()).toBe(true);
    expect(selection.selectedClip()).toBe("a");
  });
});

describe("going to a problem", () => {
  const cases: [DiagnosticLocation, Partial<ReturnType<typeof snapshot>>][] = [
    [{ type: "clip", clip: "b" }, { clip: "b", mode: "editor", editor: null, mixer: { type: "channel", id: "b1" } }],
    [{ type: "clips", clips: ["b", "a"] }, { clip: "b", mode: "editor", editor: null }],
    [{ type: "instance", clip: "a", instance: "i" }, { clip: "a", mode: "editor", editor: null }],
    [{ type: "channel", clip: "a", channel: "a2" }, { clip: "a", mode: "mixer", mixer: { type: "channel", id: "a2" } }],
    [
      { type: "channel_step", clip: "a", channel: "a1", step: "s1" },
      { clip: "a", mode: "mixer", mixer: { type: "effect", channelId: "a1", step: "s1" } },
    ],
  ];
  it.each(cases)("%j", (location, expected) => {
    const { selection } = setUp();
    selection.selectClip("a");
    selection.setMode("mixer");
    selection.setEditorSelection({ type: "stack_layer", instance: "x" });
    selection.inspectorSelect({ type: "source", clipId: "a", source: { type: "input", input: "in" } });
    selection.setExplorerSelection({ type: "project" });
    selection.goToProblem(location);
    const left = { source: null, explorer: { type: "entries", entries: [] } };
    expect(snapshot(selection)).toMatchObject({ ...expected, ...left });
  });

  it.each<[string, DiagnosticLocation]>([
    ["the document", { type: "document" }],
    ["an empty list of clips", { type: "clips", clips: [] }],
  ])("changes nothing for %s", (_, location) => {
    const { selection } = setUp();
    selection.selectClip("a");
    selection.setExplorerSelection({ type: "project" });
    const before = snapshot(selection);
    selection.goToProblem(location);
    expect(snapshot(selection)).toEqual(before);
  });
});
