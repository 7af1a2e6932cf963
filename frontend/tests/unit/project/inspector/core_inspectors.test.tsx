import { cleanup, fireEvent, screen, waitFor } from "@solidjs/testing-library";
import type { JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ChoiceMode, ScalarValue } from "../../../../src/backend/protocol/values";
import { createModulationMapping, ModulationMappingContext } from "../../../../src/modulation/mapping";
import { ChoiceInspector } from "../../../../src/project/inspector/choice_inspector";
import { LoopInspector } from "../../../../src/project/inspector/loop_inspector";
import { NotesInspector } from "../../../../src/project/inspector/notes_inspector";
import { StackInspector } from "../../../../src/project/inspector/stack_inspector";
import { paletteColorCss } from "../../../../src/vocabulary/colors";
import { clipState, clipsUpdate } from "../../../support/document_builder";
import { installFakeBackend, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

function input(type: "integer" | "decimal" | "bool", extra: Record<string, unknown> = {}) {
  const value = type === "bool" ? true : type === "integer" ? 0 : 1;
  return { name: "x", default_value: { type, value }, min: null, max: null, modulation: null, drag: null, ...extra };
}

// Two clips both named "Hit" and one without a name, for members to play.
const members: Record<string, ClipState> = {
  kick: clipState({ clip: { name: "Hit", color: { palette_index: 5 } } }),
  snare: clipState({ clip: { name: "Hit", color: { palette_index: 9 } } }),
};

function instances(played: Record<string, string>) {
  return Object.fromEntries(Object.entries(played).map(([id, clip]) => [id, { clip, input_values: {} }]));
}

function renderWithMapping(clips: Record<string, ClipState>, view: () => JSX.Element) {
  renderInWindow(
    fake,
    () => (
      <ModulationMappingContext.Provider value={createModulationMapping()}>{view()}</ModulationMappingContext.Provider>
    ),
    { clips: { ...members, ...clips } },
  );
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

describe("ChoiceInspector", () => {
  const bothHits: [string, string | undefined][] = [
    ["o1", "kick"],
    ["o2", "snare"],
  ];

  function choice(mode: ChoiceMode["type"], options = bothHits) {
    const played = Object.fromEntries(options.filter(([, clip]) => clip).map(([id, clip]) => [id, clip!]));
    return clipState({
      clip: {
        kind: "choice",
        instances: Object.keys(played),
        core_inputs: {
          selection: input("integer", { min: 0, max: 1 }),
          ...Object.fromEntries(options.map(([id]) => [`w-${id}`, input("decimal")])),
        },
      },
      instances: instances(played),
      core: {
        kind: "choice",
        options: options.map(([id]) => ({ instance: id, weight_input: `w-${id}` })),
        mode: { type: mode },
      },
    });
  }

  async function open(state: ClipState) {
    renderWithMapping({ pick: state }, () => <ChoiceInspector clipId="pick" />);
    return screen.findByRole<HTMLSelectElement>("combobox", { name: "Choice mode" });
  }

  it("reveals the weights in random mode and hides them again, naming equal clips apart", async () => {
    const mode = await open(choice("selection"));
    expect(mode.value).toBe("selection");
    expect(screen.getByRole("textbox", { name: "Choice selection" })).toBeTruthy();
    expect(screen.queryByText("Weights")).toBeNull();
    createEditAnswers(fake).accept("project.choice_set_mode", (mutation) =>
      clipsUpdate({ pick: choice((mutation as { mode: ChoiceMode }).mode.type) }),
    );
    fireEvent.change(mode, { target: { value: "random" } });
    await screen.findByText("Weights");
    expect(screen.getAllByRole("textbox").map((box) => box.getAttribute("aria-label"))).toEqual([
      "Choice selection",
      "Weight of Hit (1)",
      "Weight of Hit (2)",
    ]);
    fireEvent.change(mode, { target: { value: "selection" } });
    await waitFor(() => expect(screen.queryByText("Weights")).toBeNull());
    expect(projectMutations(fake, "project.choice_set_mode")).toEqual([
      { action: "choice_set_mode", choice: "pick", mode: { type: "random" } },
      { action: "choice_set_mode", choice: "pick", mode: { type: "selection" } },
    ]);
  });

  it("names an option without its clip by its position", async () => {
    await open(choice("random", [["o1", "kick"], ["o2", undefined]]));
    expect(screen.getByText("Hit", { selector: ".choice-inspector-label-text" })).toBeTruthy();
    expect(screen.getByRole("textbox", { name: "Weight of Option 2" })).toBeTruthy();
  });

  it("leaves the select on the stored mode when a change is refused", async () => {
    const mode = await open(choice("selection"));
    fake.onMutation("project.choice_set_mode", { status: "error", error: { message: "no" } });
    fireEvent.change(mode, { target: { value: "random" } });
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith("Could not change the choice mode:", expect.anything()),
    );
    expect(mode.value).toBe("selection");
    expect(screen.queryByText("Weights")).toBeNull();
  });
});

describe("StackInspector", () => {
  function stack(layers: [string, string][], values: Record<string, ScalarValue> = {}) {
    return clipState({
      clip: {
        kind: "stack",
        instances: layers.map(([id]) => id),
        core_inputs: Object.fromEntries(layers.map(([id]) => [`on-${id}`, input("bool")])),
        core_input_values: values,
      },
      instances: instances(Object.fromEntries(layers)),
      core: { kind: "stack", layers: layers.map(([id]) => ({ instance: id, enabled_input: `on-${id}` })) },
    });
  }

  it("says so when there are no layers", async () => {
    renderWithMapping({ layers: stack([]) }, () => <StackInspector clipId="layers" />);
    expect((await screen.findByText("No layers yet")).className).toBe("stack-inspector-empty empty-state");
  });

  it("tells equal names apart, colours each switch like its clip and switches a layer", async () => {
    const layers = stack(
      [
        ["l1", "kick"],
        ["l2", "snare"],
      ],
      { "on-l2": { type: "bool", value: false } },
    );
    renderWithMapping({ layers }, () => <StackInspector clipId="layers" />);
    const first = await screen.findByRole<HTMLInputElement>("checkbox", { name: "Hit (1) enabled" });
    const second = screen.getByRole<HTMLInputElement>("checkbox", { name: "Hit (2) enabled" });
    expect([first.checked, second.checked]).toEqual([true, false]);
    expect(first.style.getPropertyValue("--toggle-color")).toBe(paletteColorCss({ palette_index: 5 }));
    expect(second.style.getPropertyValue("--toggle-color")).toBe(paletteColorCss({ palette_index: 9 }));
    createEditAnswers(fake).accept("project.set_input_value");
    fireEvent.click(second);
    await waitFor(() =>
      expect(projectMutations(fake, "project.set_input_value")).toEqual([
        {
          action: "set_input_value",
          clip: "layers",
          target: { type: "core_input", input: "on-l2" },
          value: { type: "bool", value: true },
        },
      ]),
    );
  });
});

describe("LoopInspector", () => {
  function loop(stored?: ScalarValue, withDefault = true) {
    return clipState({
      clip: {
        kind: "loop",
        core_inputs: {
          count: input("integer", { min: 1, max: 16 }),
          condition: withDefault ? input("bool") : { name: "x", min: null, max: null, modulation: null },
        },
        core_input_values: stored ? { condition: stored } : {},
      },
      core: { kind: "loop", child: null, mode: { type: "count" } },
    });
  }

  it.each([
    ["a stored on", loop({ type: "bool", value: true }), true],
    ["a stored off", loop({ type: "bool", value: false }), false],
    ["nothing stored, default on", loop(), true],
    ["nothing stored and no default", loop(undefined, false), false],
    ["a stored whole number", loop({ type: "integer", value: 1 }), false],
  ] as const)("reads the condition from %s", async (_, state, checked) => {
    renderWithMapping({ again: state }, () => <LoopInspector clipId="again" />);
    const toggle = await screen.findByRole<HTMLInputElement>("checkbox", { name: "Loop condition" });
    expect(toggle.checked).toBe(checked);
    expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "Loop mode" }).value).toBe("count");
    expect(screen.getByRole("textbox", { name: "Loop count" })).toBeTruthy();
  });

  it("sends the condition and the mode", async () => {
    renderWithMapping({ again: loop({ type: "bool", value: true }) }, () => <LoopInspector clipId="again" />);
    const toggle = await screen.findByRole<HTMLInputElement>("checkbox", { name: "Loop condition" });
    const answers = createEditAnswers(fake);
    answers.accept("project.set_input_value");
    answers.accept("project.loop_set_mode");
    fireEvent.click(toggle);
    fireEvent.change(screen.getByRole("combobox", { name: "Loop mode" }), { target: { value: "forever" } });
    await settle();
    expect(projectMutations(fake, "project.set_input_value")).toEqual([
      {
        action: "set_input_value",
        clip: "again",
        target: { type: "core_input", input: "condition" },
        value: { type: "bool", value: false },
      },
    ]);
    expect(projectMutations(fake, "project.loop_set_mode")).toEqual([
      { action: "loop_set_mode", loop: "again", mode: { type: "forever" } },
    ]);
  });
});

describe("NotesInspector", () => {
  function notesClip(stored?: ScalarValue) {
    return clipState({
      clip: {
        core_inputs: { bpm: input("decimal", { min: 20, max: 400 }) },
        core_input_values: stored ? { bpm: stored } : {},
      },
    });
  }

  it.each([
    ["no stored value", undefined, "120 bpm"],
    ["a stored decimal", { type: "decimal", value: 96.5 }, "96.5 bpm"],
    ["a stored whole number", { type: "integer", value: 90 }, "90"],
  ] as const)("shows %s", async (_, stored, text) => {
    renderWithMapping({ tune: notesClip(stored) }, () => <NotesInspector clipId="tune" />);
    const field = await screen.findByRole<HTMLInputElement>("textbox", { name: "BPM" });
    expect(field.value).toBe(text);
    expect(field.title.startsWith("Wrong kind")).toBe(stored?.type === "integer");
  });

  it("commits a typed tempo as a decimal within the input's bounds", async () => {
    renderWithMapping({ tune: notesClip() }, () => <NotesInspector clipId="tune" />);
    const field = await screen.findByRole<HTMLInputElement>("textbox", { name: "BPM" });
    createEditAnswers(fake).accept("project.set_input_value");
    field.focus();
    fireEvent.input(field, { target: { value: "900" } });
    field.blur();
    await waitFor(() =>
      expect(projectMutations(fake, "project.set_input_value")).toEqual([
        {
          action: "set_input_value",
          clip: "tune",
          target: { type: "core_input", input: "bpm" },
          value: { type: "decimal", value: 400 },
        },
      ]),
    );
  });
});
