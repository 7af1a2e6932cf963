import { cleanup, fireEvent, screen, waitFor } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import { createModulationMapping, ModulationMappingContext } from "../../../../src/modulation/mapping";
import { Inspector } from "../../../../src/project/inspector/inspector";
import type { InspectorSelection } from "../../../../src/project/selection_model";
import { installContexts, uninstallContexts } from "../../../../src/stores/document/context_registry";
import { tempoContext } from "../../../support/clip_harness";
import { channel, clipState, containerState, device, timelineState } from "../../../support/document_builder";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  fake.onQuery("project.handed_tempo", ok({ type: "handed_tempo", tempo: null }));
  installContexts([tempoContext]);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  uninstallContexts();
  vi.restoreAllMocks();
});

function withInputs(state: ClipState, inputs: Record<string, string>): ClipState {
  state.clip.inputs_order = Object.keys(inputs);
  state.inputs = Object.fromEntries(
    Object.entries(inputs).map(([id, name]) => [id, { name, content: { type: "decimal_input" } }]),
  );
  return state;
}

// "seq" (named Verse) plays its stages s2 then s1; the other containers are unnamed.
function clips(): Record<string, ClipState> {
  const seq = containerState("sequence", [
    ["s1", "kick"],
    ["s2", "kick"],
  ]);
  seq.clip.name = "Verse";
  seq.core = { kind: "sequence", stages: ["s2", "s1"] };
  const kick = withInputs(
    clipState({
      clip: { name: "Kick" },
      patch: { modulators: ["m1"] },
      modulators: {
        m1: {
          name: null,
          content: { type: "lfo", bipolar: false, frequency: 2 },
          params: [
            { id: "bipolar", kind: "bool", number: null },
            { id: "frequency", kind: "decimal", number: { min: 0.01, max: 20, drag: null } },
          ],
        },
      },
      mixer: { channels: ["main"], outputs: ["main"] },
      channels: { main: channel("Main", undefined, [device("fx1", [], { kind: "to_stereo" })]) },
    }),
    { in1: "Velocity", in2: "Swing" },
  );
  return {
    seq,
    kick,
    snare: withInputs(clipState({ clip: { name: "Snare" } }), { in1: "Tone" }),
    st: containerState("stack", [
      ["l1", "kick"],
      ["l2", "kick"],
    ]),
    ch: containerState("choice", [
      ["o1", "kick"],
      ["o2", "kick"],
    ]),
    lp: containerState("loop", [["c1", "kick"]]),
    tl: timelineState({ lane: [["t1", "kick", 0]] }),
  };
}

function open(initial: InspectorSelection | null) {
  const [selection, setSelection] = createSignal<InspectorSelection | null>(initial);
  const onSelect = vi.fn((next: InspectorSelection) => setSelection(next));
  renderInWindow(
    fake,
    () => (
      <ModulationMappingContext.Provider value={createModulationMapping()}>
        <Inspector selection={selection()} onSelect={onSelect} />
      </ModulationMappingContext.Provider>
    ),
    { clips: clips(), engine: {} },
  );
  return { setSelection, onSelect };
}

const header = () => document.querySelector(".inspector > .panel-header");
const body = () => document.querySelector(".inspector > .panel-body")!;

describe("Inspector title", () => {
  it.each<[string, InspectorSelection | null, string]>([
    ["nothing", null, "Inspector"],
    ["the project", { type: "project" }, "Project"],
    ["a clip", { type: "clip", id: "kick" }, "Notes"],
    ["a missing clip", { type: "clip", id: "gone" }, "Unknown Clip"],
    ["an input of a missing clip", { type: "source", clipId: "gone", source: { type: "input", input: "in1" } }, "Unknown Clip"],
    ["a modulator of a missing clip", { type: "source", clipId: "gone", source: { type: "modulator", modulator: "m1" } }, "Modulator"],
    ["an input", { type: "source", clipId: "kick", source: { type: "input", input: "in1" } }, "Notes"],
    ["a modulator", { type: "source", clipId: "kick", source: { type: "modulator", modulator: "m1" } }, "LFO"],
    ["a missing modulator", { type: "source", clipId: "kick", source: { type: "modulator", modulator: "m9" } }, "Modulator"],
    ["a stage by its place in the stages", { type: "sequence_stage", clipId: "seq", instance: "s1" }, "Verse - Stage 2"],
    ["a stage of a clip that is no sequence", { type: "sequence_stage", clipId: "st", instance: "l1" }, "Stage"],
    ["a layer", { type: "stack_layer", clipId: "st", instance: "l2" }, "Stack - Layer 2"],
    ["a layer of a missing clip", { type: "stack_layer", clipId: "gone", instance: "l2" }, "Layer"],
    ["an option", { type: "choice_option", clipId: "ch", instance: "o1" }, "Choice - Option 1"],
    ["an option of a clip that is no choice", { type: "choice_option", clipId: "seq", instance: "s1" }, "Option"],
    ["a timeline item", { type: "timeline_item", clipId: "tl", instance: "t1" }, "Timeline - Item"],
    ["an item of a missing clip", { type: "timeline_item", clipId: "gone", instance: "t1" }, "Item"],
    ["a loop's content", { type: "loop_child", clipId: "lp" }, "Loop - Content"],
    ["the content of a missing clip", { type: "loop_child", clipId: "gone" }, "Content"],
    ["a channel", { type: "channel", clipId: "kick", channelId: "main" }, "Channel"],
    ["a missing channel", { type: "channel", clipId: "kick", channelId: "gone" }, "Channel"],
    ["an effect by its device's kind", { type: "effect", clipId: "kick", channelId: "main", step: "fx1" }, "To_stereo"],
    ["an effect whose device is gone", { type: "effect", clipId: "kick", channelId: "main", step: "fx9" }, "Effect"],
    ["an effect of a missing channel", { type: "effect", clipId: "kick", channelId: "gone", step: "fx1" }, "Effect"],
    ["an effect of a missing clip", { type: "effect", clipId: "gone", channelId: "main", step: "fx1" }, "Effect"],
  ])("titles %s", async (_, selection, title) => {
    open(selection);
    await waitFor(() => expect(header()?.textContent).toBe(title));
  });

  it("heads a modulator with its kind's icon, and a missing one with the label alone", async () => {
    const { setSelection } = open({ type: "source", clipId: "kick", source: { type: "modulator", modulator: "m1" } });
    await waitFor(() => expect(header()?.textContent).toBe("LFO"));
    const icon = () => header()!.querySelector(".inspector-modulator-header-icon");
    expect(icon()?.getAttribute("aria-hidden")).toBe("true");
    expect(icon()?.querySelector("svg")).not.toBeNull();
    setSelection({ type: "source", clipId: "kick", source: { type: "modulator", modulator: "m9" } });
    await waitFor(() => expect(header()?.textContent).toBe("Modulator"));
    expect(icon()).toBeNull();
  });
});

describe("Inspector body", () => {
  it.each<[string, InspectorSelection | null, string | null]>([
    ["the empty state for nothing", null, ".empty-state.quiet"],
    ["the project's inspector", { type: "project" }, ".project-inspector"],
    ["a modulator's inspector", { type: "source", clipId: "kick", source: { type: "modulator", modulator: "m1" } }, ".modulator-inspector"],
    ["a stage's instance", { type: "sequence_stage", clipId: "seq", instance: "s1" }, ".instance-inspector"],
    ["a timeline item's instance", { type: "timeline_item", clipId: "tl", instance: "t1" }, ".instance-inspector"],
    ["a loop's child instance", { type: "loop_child", clipId: "lp" }, ".instance-inspector"],
    ["a channel's inspector", { type: "channel", clipId: "kick", channelId: "main" }, ".channel-inspector"],
    ["an effect's inspector", { type: "effect", clipId: "kick", channelId: "main", step: "fx1" }, ".effect-inspector"],
    ["nothing for a stage that is gone", { type: "sequence_stage", clipId: "seq", instance: "s9" }, null],
    ["nothing for a loop child of another kind of clip", { type: "loop_child", clipId: "seq" }, null],
    ["nothing for a channel that is gone", { type: "channel", clipId: "kick", channelId: "gone" }, null],
    ["nothing for an effect whose device is gone", { type: "effect", clipId: "kick", channelId: "main", step: "fx9" }, null],
    ["nothing for a missing clip", { type: "clip", id: "gone" }, null],
  ])("shows %s", async (_, selection, shown) => {
    open(selection);
    await waitFor(() => expect(header()).not.toBeNull());
    await new Promise((resolve) => setTimeout(resolve, 10));
    if (shown === null) expect(body().children).toHaveLength(0);
    else {
      expect(body().children).toHaveLength(1);
      expect(body().firstElementChild!.matches(shown)).toBe(true);
    }
  });

  it("shows a clip's settings, contexts and inputs, then its core's inspector where its kind has one", async () => {
    const { setSelection } = open({ type: "clip", id: "seq" });
    await waitFor(() => expect(document.querySelector(".clip-inspector")).not.toBeNull());
    const core = () => document.querySelector(".clip-inspector > .clip-core-inspector")!;
    expect(core().children).toHaveLength(0);
    setSelection({ type: "clip", id: "st" });
    await waitFor(() => expect(core().querySelector(".stack-inspector")).not.toBeNull());
    setSelection({ type: "clip", id: "tl" });
    await waitFor(() => expect(header()?.textContent).toBe("Timeline"));
    expect(core().children).toHaveLength(0);
  });
});

describe("Inspector input rows", () => {
  const row = (name: string) => screen.getByText(name, { selector: ".inputs-section-row-name" }).closest("button")!;
  const expanded = () =>
    [...document.querySelectorAll(".inputs-section-row-header[aria-expanded=true]")].map((header) => header.textContent);

  it("opens the row of a selected input and selects the clip when the row closes", async () => {
    const { onSelect } = open({ type: "source", clipId: "kick", source: { type: "input", input: "in2" } });
    await waitFor(() => expect(expanded()).toEqual(["Swing"]));
    fireEvent.click(row("Swing"));
    await waitFor(() => expect(expanded()).toEqual([]));
    expect(onSelect).toHaveBeenLastCalledWith({ type: "clip", id: "kick" });
    fireEvent.click(row("Velocity"));
    await waitFor(() => expect(expanded()).toEqual(["Velocity"]));
    expect(onSelect).toHaveBeenLastCalledWith({ type: "source", clipId: "kick", source: { type: "input", input: "in1" } });
  });

  it("builds the clip inspector afresh, with no open row, when another clip is selected", async () => {
    const { setSelection } = open({ type: "source", clipId: "kick", source: { type: "input", input: "in1" } });
    await waitFor(() => expect(expanded()).toEqual(["Velocity"]));
    const first = document.querySelector(".clip-inspector");
    setSelection({ type: "clip", id: "kick" });
    await waitFor(() => expect(expanded()).toEqual([]));
    expect(document.querySelector(".clip-inspector")).toBe(first);
    setSelection({ type: "clip", id: "snare" });
    await waitFor(() => expect(screen.queryByText("Tone")).not.toBeNull());
    expect(document.querySelector(".clip-inspector")).not.toBe(first);
    expect(expanded()).toEqual([]);
  });
});
