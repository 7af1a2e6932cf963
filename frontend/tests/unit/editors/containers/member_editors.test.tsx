import { cleanup, fireEvent, screen, waitFor } from "@solidjs/testing-library";
import { createSignal, type JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import type { InstanceId, ScalarValue } from "../../../../src/backend/protocol/values";
import { closePopupMenu } from "../../../../src/controls/popup_menu";
import { Choice } from "../../../../src/editors/containers/choice";
import { Sequence } from "../../../../src/editors/containers/sequence";
import { Stack } from "../../../../src/editors/containers/stack";
import {
  createModulationMapping,
  ModulationMappingContext,
  type ModulationMappingValue,
} from "../../../../src/modulation/mapping";
import { DropContextProvider, useDragSource } from "../../../../src/project/drops/drop_context";
import { answerAudioPaths, audioFile } from "../../../support/audio_paths";
import {
  beats,
  clipState,
  clipsUpdate,
  clipTimings,
  clipTimingsAnswer,
  containerState,
  documentChanged,
  extent,
  known,
  timedInstance,
  timingRecord,
} from "../../../support/document_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { projectWindowAnswers } from "../../../support/project_window_answers";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

type EditorName = "choice" | "sequence" | "stack";

const three = [
  ["m0", "a"],
  ["m1", "b"],
  ["m2", "c"],
] as const;

const switchInput = { name: null, min: null, max: null, modulation: null, drag: null };

// A stack whose layers switch on core inputs "on-<layer>", with a bool input "gate" to map from.
function stackState(layers: readonly (readonly [string, string])[], stored: Record<string, ScalarValue> = {}) {
  const base = containerState("stack", layers);
  return clipState({
    ...base,
    clip: {
      ...base.clip,
      core_inputs: Object.fromEntries(
        layers.map(([id]) => [`on-${id}`, { ...switchInput, default_value: { type: "bool", value: true } }]),
      ),
      core_input_values: stored,
    },
    inputs: { gate: { name: "Gate", content: { type: "bool_input", default_value: false } } },
    core: { kind: "stack", layers: layers.map(([id]) => ({ instance: id, enabled_input: `on-${id}` })) },
  });
}

const named = (name: string) => clipState({ clip: { name } });

function clipsWith(overrides: Record<string, ClipState> = {}): Record<string, ClipState> {
  return {
    choice: containerState("choice", three),
    sequence: containerState("sequence", three),
    stack: stackState(three),
    a: named("A"),
    b: named("B"),
    c: named("C"),
    d: named("D"),
    ...overrides,
  };
}

let fake: FakeBackend;
let mapping: ModulationMappingValue;
let startDrag: ReturnType<typeof useDragSource> | undefined;

beforeEach(() => {
  fake = installFakeBackend();
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ active: true }))) fake.onQuery(kind, reply);
  vi.spyOn(console, "error").mockImplementation(() => {});
  mapping = createModulationMapping();
  startDrag = undefined;
});
afterEach(() => {
  closePopupMenu();
  Reflect.deleteProperty(document, "elementFromPoint");
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

function DragSource() {
  startDrag = useDragSource();
  return null;
}

function Editor(props: {
  name: EditorName;
  clip: string;
  selected: InstanceId | undefined;
  onSelect: (instance: InstanceId | undefined) => void;
}): JSX.Element {
  switch (props.name) {
    case "choice":
      return <Choice clip={props.clip} selected={props.selected} onSelectionChange={props.onSelect} />;
    case "sequence":
      return <Sequence clip={props.clip} selected={props.selected} onStageSelect={props.onSelect} />;
    case "stack":
      return <Stack clip={props.clip} selected={props.selected} onLayerSelect={props.onSelect} />;
  }
}

// The editor of the clip named like it, its selection kept as the clip core container keeps it.
async function open(name: EditorName, clips = clipsWith(), clip: string = name) {
  const onSelect = vi.fn<(instance: InstanceId | undefined) => void>();
  const [selected, setSelected] = createSignal<InstanceId>();
  const rendered = renderInWindow(
    fake,
    () => (
      <DropContextProvider>
        <ModulationMappingContext.Provider value={mapping}>
          <DragSource />
          <Editor
            name={name}
            clip={clip}
            selected={selected()}
            onSelect={(instance) => {
              onSelect(instance);
              setSelected(instance);
            }}
          />
        </ModulationMappingContext.Provider>
      </DropContextProvider>
    ),
    { clips, engine: { project: fakeProjectId } },
  );
  await waitFor(() => expect(rendered.container.querySelector(`.${name}`)).not.toBeNull());
  return { root: rendered.container.querySelector<HTMLElement>(`.${name}`)!, onSelect, setSelected };
}

const items = () => [...document.querySelectorAll<HTMLElement>("[data-list-drop-item]")];
const axisOf = (name: EditorName) => (name === "sequence" ? "x" : "y");

// Members 20 px long on the editor's axis, one after another from 0.
function layOut(name: EditorName) {
  items().forEach((item, index) => {
    const [start, end] = [index * 20, index * 20 + 20];
    item.getBoundingClientRect = () =>
      (axisOf(name) === "y"
        ? { left: 0, right: 200, top: start, bottom: end, width: 200, height: 20 }
        : { left: start, right: end, top: 0, bottom: 200, width: 20, height: 200 }) as DOMRect;
  });
}

const point = (name: EditorName, along: number) =>
  axisOf(name) === "y" ? { clientX: 10, clientY: along } : { clientX: along, clientY: 10 };

function press(name: EditorName, element: Element, along: number) {
  fireEvent.pointerDown(element, { button: 0, ...point(name, along) });
}
function moveTo(name: EditorName, along: number) {
  fireEvent.pointerMove(document, { buttons: 1, ...point(name, along) });
}
function release(name: EditorName, along: number) {
  fireEvent.pointerUp(document, point(name, along));
}

const thumbOf = (item: Element) => item.querySelector<HTMLElement>(".instance-thumb")!;
const rootClasses = () => [...document.documentElement.classList].filter((name) => name.includes("-drag"));
const menuTexts = () =>
  [...document.querySelectorAll(".popup-menu-item-text, .popup-menu-separator")].map(
    (entry) => entry.textContent || "—",
  );

describe("reordering members", () => {
  it.each<[EditorName, string, string]>([
    ["choice", "choice_move_option", "choice-option-dragging"],
    ["sequence", "sequence_move_stage", "sequence-option-dragging"],
    ["stack", "stack_move_layer", "stack-layer-dragging"],
  ])("%s: a drag past the last member moves it there in one mutation, and its click selects nothing", async (
    name,
    action,
    dragging,
  ) => {
    fake.onMutation(`project.${action}`, held);
    const { onSelect } = await open(name);
    layOut(name);
    press(name, thumbOf(items()[0]!), 5);
    moveTo(name, 58);
    expect(items()[0]!.classList.contains(dragging)).toBe(true);
    release(name, 58);
    fireEvent.click(thumbOf(items()[0]!));
    await waitFor(() => expect(projectMutations(fake, `project.${action}`)).toHaveLength(1));
    // The container's field is named after its kind, as the editor is.
    const sent = projectMutations(fake, `project.${action}`)[0];
    expect(sent).toEqual({ action, [name]: name, instance: "m0", index: 2 });
    expect(onSelect).not.toHaveBeenCalled();
    expect(rootClasses()).toEqual([]);
  });

  it("sends nothing for a drop on the member's own place, and marks the window meanwhile", async () => {
    fake.onMutation("project.choice_move_option", held);
    await open("choice");
    layOut("choice");
    press("choice", thumbOf(items()[1]!), 25);
    moveTo("choice", 55);
    expect(rootClasses()).toEqual(["choice-option-drag"]);
    moveTo("choice", 32);
    expect(rootClasses()).toEqual(["choice-option-drag-none"]);
    release("choice", 32);
    await settle();
    expect(projectMutations(fake, "project.choice_move_option")).toEqual([]);
    expect(rootClasses()).toEqual([]);
  });

  it("sends nothing when another member has come to the pressed place during the drag", async () => {
    fake.onMutation("project.choice_move_option", held);
    await open("choice");
    layOut("choice");
    press("choice", thumbOf(items()[0]!), 5);
    moveTo("choice", 58);
    const reordered = containerState("choice", [three[1], three[0], three[2]]);
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ choice: reordered })));
    await waitFor(() => expect(items()[0]!.textContent).toContain("B"));
    layOut("choice");
    release("choice", 58);
    await settle();
    expect(projectMutations(fake, "project.choice_move_option")).toEqual([]);
  });
});

describe("selecting members", () => {
  it.each<[EditorName, boolean]>([
    ["choice", true],
    ["sequence", false],
    ["stack", true],
  ])("%s: a thumbnail's click selects its member; a background click deselects: %s", async (name, deselects) => {
    const { root, onSelect } = await open(name);
    fireEvent.click(thumbOf(items()[1]!));
    expect(onSelect.mock.calls).toEqual([["m1"]]);
    expect(items().map((item) => item.className.includes("-selected"))).toEqual([false, true, false]);
    fireEvent.click(root);
    fireEvent.click(root.querySelector("ol")!);
    expect(onSelect.mock.calls).toEqual(deselects ? [["m1"], [undefined], [undefined]] : [["m1"]]);
  });

  it("choice: marks where the lanes' bodies start once an option is timed", async () => {
    const { root } = await open("choice");
    expect([root.classList.contains("lanes-untimed"), root.style.getPropertyValue("--lanes-body-start")]).toEqual([
      true,
      "",
    ]);
    cleanup();
    // Options of one beat before their body and four after it: the body starts at a fifth of the lane.
    const option = timedInstance(3, extent(beats(1, 1), beats(4, 4)), { "1": 1 });
    fake.onQuery(
      "project.clip_timings",
      ok(
        clipTimingsAnswer(
          clipTimings({
            tempi: { "1": { min_bpm: 60, max_bpm: 60 } },
            clips: { choice: known(2), a: known(3), b: known(3), c: known(3) },
            timings: { "2": timingRecord({ instances: { m0: option, m1: option, m2: option } }) },
          }),
        ),
      ),
    );
    const timed = await open("choice");
    await waitFor(() => expect(timed.root.classList.contains("lanes-untimed")).toBe(false));
    expect(Number(timed.root.style.getPropertyValue("--lanes-body-start"))).toBeCloseTo(0.2);
  });

  it("choice: the header shows the option's index and selects it", async () => {
    const { onSelect } = await open("choice");
    const headers = [...document.querySelectorAll<HTMLElement>(".choice-option-header")];
    expect(headers.map((header) => header.textContent)).toEqual(["0", "1", "2"]);
    fireEvent.click(headers[2]!);
    expect(onSelect.mock.calls).toEqual([["m2"]]);
  });
});

describe("member menus", () => {
  it.each<[number, string[]]>([
    [0, ["Move Right", "—", "Delete"]],
    [1, ["Move Left", "Move Right", "—", "Delete"]],
    [2, ["Move Left", "—", "Delete"]],
  ])("offer the moves that fit for stage %s of 3", async (index, expected) => {
    await open("sequence");
    const event = fireEvent.contextMenu(items()[index]!, { clientX: 40, clientY: 50 });
    expect(event).toBe(false);
    expect(menuTexts()).toEqual(expected);
  });

  it("offer only Delete for a lone member, and move by one place", async () => {
    fake.onMutation("project.stack_move_layer", held);
    await open("stack", clipsWith({ lone: stackState([["x", "a"]]) }), "lone");
    fireEvent.contextMenu(items()[0]!);
    expect(menuTexts()).toEqual(["Delete"]);
    closePopupMenu();
    cleanup();
    await open("stack");
    fireEvent.contextMenu(items()[1]!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Move Up" }));
    await waitFor(() => expect(projectMutations(fake, "project.stack_move_layer")).toHaveLength(1));
    expect(projectMutations(fake, "project.stack_move_layer")[0]).toEqual({
      action: "stack_move_layer",
      stack: "stack",
      instance: "m1",
      index: 0,
    });
  });

  it("delete a member, but send nothing for one whose instance is already gone", async () => {
    fake.onMutation("project.choice_remove_option", held);
    await open("choice");
    fireEvent.contextMenu(items()[2]!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    await waitFor(() => expect(projectMutations(fake, "project.choice_remove_option")).toHaveLength(1));
    expect(projectMutations(fake, "project.choice_remove_option")[0]).toEqual({
      action: "choice_remove_option",
      choice: "choice",
      instance: "m2",
    });

    fireEvent.contextMenu(items()[1]!);
    const remaining = containerState("choice", [three[0], three[2]]);
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ choice: remaining })));
    await waitFor(() => expect(items()).toHaveLength(2));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    await settle();
    expect(projectMutations(fake, "project.choice_remove_option")).toHaveLength(1);
  });
});

// The edits of a transaction, identifiers made by it replaced by names.
function readable(mutation: ProjectMutation | undefined): [string, string[]] | undefined {
  if (mutation?.action !== "transaction") return undefined;
  const names = new Map<string, string>();
  const name = (id: string) => names.get(id) ?? id;
  const lines = mutation.mutations.flatMap((edit) => {
    switch (edit.action) {
      case "document_insert_new_clip":
        if ("asset_id" in edit.args) names.set(edit.id, `clip of ${name(edit.args.asset_id)}`);
        return [];
      case "import_asset":
        names.set(edit.id, edit.path);
        return [];
      case "choice_insert_option":
        return [`${name(edit.clip)} at ${edit.index}`];
      case "sequence_insert_stage":
        return [`${name(edit.clip)} at ${edit.index}`];
      default:
        return [];
    }
  });
  return [mutation.description, lines];
}

describe("adding members", () => {
  const paths = ["/4.wav", "/1.wav", "/3.wav", "/2.wav"];

  it("appends four dropped files to an empty choice in file order, in one Add Option step", async () => {
    createEditAnswers(fake).accept("project.transaction");
    answerAudioPaths(fake, Object.fromEntries(paths.map((path) => [path, audioFile])));
    await open("choice", clipsWith({ empty: containerState("choice", []) }), "empty");
    const button = document.querySelector<HTMLButtonElement>(".choice-option-add")!;
    expect(button.querySelector(".stippled-add-button-hint")?.textContent).toBe(
      "Add clips to choose fromor drag from the Explorer",
    );
    Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => button });
    fake.dragDrop({ type: "enter", paths, position: { x: 5, y: 5 } });
    await waitFor(() => expect(button.classList.contains("drop-receiving")).toBe(true));
    fake.dragDrop({ type: "drop", paths, position: { x: 5, y: 5 } });
    await waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.transaction")[0])).toEqual([
      "Add Option",
      ["clip of /4.wav at 0", "clip of /1.wav at 1", "clip of /3.wav at 2", "clip of /2.wav at 3"],
    ]);
  });

  it("inserts a clip dropped between two stages at that place", async () => {
    createEditAnswers(fake).accept("project.transaction");
    const { root } = await open("sequence");
    layOut("sequence");
    const list = root.querySelector("ol")!;
    Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => list });
    const drag = startDrag!({ kind: "clip", clip: "d" }, point("sequence", 22));
    drag.drop(point("sequence", 22));
    await waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.transaction")[0])).toEqual(["Add Stage", ["d at 1"]]);
  });

  it("refuses a stack that already holds the sequence, in the picker and as a drop on the add button", async () => {
    const holder = stackState([["h", "sequence"]]);
    holder.clip.name = "Holder";
    await open("sequence", clipsWith({ holder }));
    const button = document.querySelector<HTMLButtonElement>(".sequence-option-add")!;
    fireEvent.click(button);
    const refused = await screen.findByRole("menuitem", { name: "Holder" });
    expect([refused.getAttribute("aria-disabled"), refused.title]).toEqual([
      "true",
      "This clip already contains the one you're adding to",
    ]);
    expect(screen.getByRole("menuitem", { name: "D" }).getAttribute("aria-disabled")).toBeNull();
    closePopupMenu();

    Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => button });
    const lit: [string, boolean][] = [];
    for (const clip of ["holder", "d"]) {
      const drag = startDrag!({ kind: "clip", clip }, { clientX: 5, clientY: 5 });
      lit.push([clip, button.classList.contains("drop-receiving")]);
      drag.cancel();
    }
    expect(lit).toEqual([
      ["holder", false],
      ["d", true],
    ]);
  });
});

describe("Stack", () => {
  const stored = { "on-m0": { type: "integer", value: 1 }, "on-m1": { type: "bool", value: false } } as const;

  it("draws a layer whose switch holds no bool as enabled, and only an off switch as disabled", async () => {
    await open("stack", clipsWith({ stack: stackState(three, stored) }));
    const toggles = [...document.querySelectorAll<HTMLInputElement>("input.stack-layer-toggle")];
    expect(toggles.map((toggle) => toggle.checked)).toEqual([true, false, true]);
    const lanes = [...document.querySelectorAll(".instance-lane")];
    expect(lanes.map((lane) => lane.classList.contains("instance-lane-disabled"))).toEqual([false, true, false]);
  });

  it("switches a layer with one edit, without selecting it or starting a drag", async () => {
    createEditAnswers(fake).accept("project.set_input_value");
    const { onSelect } = await open("stack", clipsWith({ stack: stackState(three, stored) }));
    layOut("stack");
    const toggle = document.querySelectorAll<HTMLInputElement>("input.stack-layer-toggle")[1]!;
    press("stack", toggle, 25);
    moveTo("stack", 65);
    expect(rootClasses()).toEqual([]);
    release("stack", 65);
    fireEvent.click(toggle);
    await waitFor(() => expect(projectMutations(fake, "project.set_input_value")).toHaveLength(1));
    expect(projectMutations(fake, "project.set_input_value")[0]).toEqual({
      action: "set_input_value",
      clip: "stack",
      target: { type: "core_input", input: "on-m1" },
      value: { type: "bool", value: true },
    });
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.click(document.querySelectorAll(".stack-layer-tab")[1]!);
    expect(onSelect.mock.calls).toEqual([["m1"]]);
  });

  it("maps a pending bool source onto a layer's switch as a bool connection", async () => {
    fake.onMutation("project.connect_source", held);
    const { onSelect } = await open("stack");
    mapping.startMapping("stack", { type: "input", input: "gate" }, "bool");
    const overlays = await waitFor(() => {
      const found = document.querySelectorAll<HTMLElement>(".stack-layer-tab .mapping-overlay");
      expect(found).toHaveLength(3);
      return found;
    });
    fireEvent.click(overlays[2]!);
    await waitFor(() => expect(projectMutations(fake, "project.connect_source")).toHaveLength(1));
    expect(projectMutations(fake, "project.connect_source")[0]).toMatchObject({
      source: { type: "input", input: "gate" },
      target: { type: "core_input", input: "on-m2" },
      mapping: { type: "bool" },
    });
    expect(onSelect).not.toHaveBeenCalled();
  });
});
