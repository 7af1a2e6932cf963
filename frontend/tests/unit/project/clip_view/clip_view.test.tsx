import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal, type JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState, ContextDefinition } from "../../../../src/backend/protocol/answers";
import type { ClipId, ClipTreeEntry, ContextKind } from "../../../../src/backend/protocol/values";
import { createModulationMapping, ModulationMappingContext } from "../../../../src/modulation/mapping";
import { ClipView, noClipText } from "../../../../src/project/clip_view/clip_view";
import { contextValuesTitle } from "../../../../src/project/clip_view/context_values_group";
import { CoreEditor } from "../../../../src/project/clip_view/core_editor";
import { DropContextProvider } from "../../../../src/project/drops/drop_context";
import type { ClipMode, EditorSelection, MixerSelection } from "../../../../src/project/selection_model";
import { installContexts, uninstallContexts } from "../../../../src/stores/document/context_registry";
import { paletteColorCss } from "../../../../src/vocabulary/colors";
import { tempoContext } from "../../../support/clip_harness";
import {
  channel,
  clipState,
  clipsUpdate,
  containerState,
  documentChanged,
} from "../../../support/document_builder";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { renderInWindow, settle } from "../../../support/window_harness";

// A second context, only for the order they are listed in.
const swingContext: ContextDefinition = {
  ...tempoContext,
  context: "swing" as ContextKind,
  input: { ...tempoContext.input, name: "Swing" },
};

// The roll draws the notes in view only: it is 546 by 370 px.
const clientSizes = { clientWidth: 546, clientHeight: 370 };

let fake: FakeBackend;
beforeEach(() => {
  for (const [name, value] of Object.entries(clientSizes)) {
    Object.defineProperty(HTMLElement.prototype, name, {
      configurable: true,
      get(this: HTMLElement) {
        return this.classList.contains("notes-scroll") ? value : 0;
      },
    });
  }
  fake = installFakeBackend();
  installContexts([tempoContext, swingContext]);
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  uninstallContexts();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  for (const name of Object.keys(clientSizes)) Reflect.deleteProperty(HTMLElement.prototype, name);
});

const notesClip = (name: string | null, parts: Partial<ClipState> = {}) =>
  clipState({
    clip: { name, kind: "notes", color: { palette_index: 4 } },
    core: {
      kind: "notes",
      notes: [{ id: "n1", start_beats: 0, length_beats: 1, pitch: 60, velocity: 0.8 }],
      body_length: 8,
    },
    mixer: { channels: ["main"], outputs: ["main"] },
    channels: { main: channel("Main") },
    ...parts,
  });

function needs(contexts: Record<ClipId, string[]>) {
  fake.onQuery(
    "project.clip_contexts",
    ok({
      type: "clip_contexts",
      contexts: Object.entries(contexts).map(([clip, needed]) => ({ clip, needs: needed, provides: [] })),
    }),
  );
}

function mountIn(clips: Record<string, ClipState>, view: () => JSX.Element) {
  return renderInWindow(
    fake,
    () => (
      <ModulationMappingContext.Provider value={createModulationMapping()}>
        <DropContextProvider>{view()}</DropContextProvider>
      </ModulationMappingContext.Provider>
    ),
    { clips, engine: {} },
  );
}

describe("the core editor", () => {
  async function openEditor(clip: ClipState, selection: EditorSelection | null = null) {
    const reported: (EditorSelection | null)[] = [];
    const { container } = mountIn({ c: clip }, () => (
      <CoreEditor clip_id="c" selection={selection} onSelectionChange={(next) => reported.push(next)} />
    ));
    await vi.waitFor(() => expect(container.querySelector(".clip-core")).not.toBeNull());
    await vi.waitFor(() => expect(fake.requestsOf("project.clip_contexts")).toHaveLength(1));
    await settle();
    return { container, reported };
  }

  it("shows no context group for a clip that needs none: the editor starts at the top", async () => {
    needs({ c: [] });
    const { container } = await openEditor(notesClip("Riff"));
    const editor = container.querySelector(".core-editor")!;
    expect(editor.querySelector(".context-values-group")).toBeNull();
    expect(editor.firstElementChild?.className).toBe("core-editor-body");
    expect(editor.querySelector(".core-editor-body > .clip-core > .notes")).not.toBeNull();
  });

  it("lists a chip and an input for each needed context, in the given order", async () => {
    needs({ c: ["swing", "tempo"] });
    const { container } = await openEditor(notesClip("Riff"));
    const group = await screen.findByRole("group", { name: "Project contexts" });
    expect(group.getAttribute("title")).toBe(contextValuesTitle);
    expect(group.querySelector(".context-values-group-label")?.textContent).toBe("Project");
    const contexts = [...group.querySelectorAll(".context-values-group-context")];
    expect(contexts.map((context) => context.querySelector(".source-chip-name")?.textContent)).toEqual([
      "Swing",
      "Tempo",
    ]);
    for (const context of contexts) {
      expect(context.querySelector(".source-chip")?.classList.contains("source-mark-context")).toBe(true);
      expect(context.querySelector(".context-values-group-input")).not.toBeNull();
    }
    expect(screen.getByRole("textbox", { name: "Project Tempo" })).not.toBeNull();
    // The group comes first, the editor below it.
    expect(container.querySelector(".core-editor")?.firstElementChild).toBe(group);
  });

  it("shows nothing selected in the roll for a selection of another kind", async () => {
    needs({});
    const { container } = await openEditor(notesClip("Riff"), { type: "timeline_items", ids: new Set(["n1"]) });
    await vi.waitFor(() => expect(container.querySelectorAll(".notes-note")).toHaveLength(1));
    expect(container.querySelector(".notes-note-selected")).toBeNull();
  });

  it("shows the roll's own selection", async () => {
    needs({});
    const { container } = await openEditor(notesClip("Riff"), { type: "notes", ids: new Set(["n1"]) });
    await vi.waitFor(() => expect(container.querySelectorAll(".notes-note-selected")).toHaveLength(1));
  });

  it("shows no selected thumbnail for a loop_child selection on a loop without a child, and reports null", async () => {
    needs({});
    const { container, reported } = await openEditor(containerState("loop", []), { type: "loop_child" });
    const loop = container.querySelector<HTMLElement>(".loop-core")!;
    expect(loop).not.toBeNull();
    expect(container.querySelector(".loop-core-thumb-selected")).toBeNull();
    fireEvent.click(loop);
    expect(reported).toEqual([null]);
  });

  it("keeps the editor through an edit of the clip, and rebuilds it when the clip is put back anew", async () => {
    needs({});
    const { container } = await openEditor(notesClip("Riff"));
    await vi.waitFor(() => expect(container.querySelectorAll(".notes-note")).toHaveLength(1));
    const first = container.querySelector(".clip-core");
    const twoNotes = notesClip("Riff", {
      core: {
        kind: "notes",
        notes: [
          { id: "n1", start_beats: 0, length_beats: 1, pitch: 60, velocity: 0.8 },
          { id: "n2", start_beats: 1, length_beats: 1, pitch: 62, velocity: 0.8 },
        ],
        body_length: 8,
      },
    });
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ c: twoNotes })));
    await vi.waitFor(() => expect(container.querySelectorAll(".notes-note")).toHaveLength(2));
    expect(container.querySelector(".clip-core")).toBe(first);

    // Deleted, it shows nothing; put back (as an undo does), it gets an editor of its own.
    fake.emit("document_changed", documentChanged(7, clipsUpdate({ c: null })));
    await vi.waitFor(() => expect(container.querySelector(".clip-core")).toBeNull());
    expect(container.querySelector(".core-editor-body")?.childElementCount).toBe(0);
    fake.emit("document_changed", documentChanged(8, clipsUpdate({ c: twoNotes })));
    await vi.waitFor(() => expect(container.querySelectorAll(".notes-note")).toHaveLength(2));
    expect(container.querySelector(".clip-core")).not.toBe(first);
  });
});

interface Driver {
  container: HTMLElement;
  setClip(clip: ClipId | null): void;
  mode(): ClipMode;
  created: ClipTreeEntry[][];
}

async function openView(clips: Record<string, ClipState>, clip: ClipId | null, mode: ClipMode = "editor") {
  needs({});
  const [current, setClip] = createSignal<ClipId | null>(clip);
  const [currentMode, setMode] = createSignal<ClipMode>(mode);
  const [editor, setEditor] = createSignal<EditorSelection | null>(null);
  const [mixer, setMixer] = createSignal<MixerSelection | null>(null);
  const created: ClipTreeEntry[][] = [];
  const { container } = mountIn(clips, () => (
    <>
      <input aria-label="Somewhere to type" />
      <ClipView
        clip_id={current()}
        mode={currentMode()}
        onModeChange={setMode}
        editorSelection={editor()}
        onEditorSelectionChange={setEditor}
        mixerSelection={mixer()}
        onMixerSelectionChange={setMixer}
        onCreated={(entries) => created.push(entries)}
      />
    </>
  ));
  await vi.waitFor(() => expect(container.querySelector(".panel.clip .panel-body > *")).toBeInstanceOf(HTMLElement));
  const driver: Driver = { container, setClip, mode: currentMode, created };
  return driver;
}

const header = (container: HTMLElement) => container.querySelector(".clip-header");
const body = (container: HTMLElement) => container.querySelector(".panel.clip .panel-body")!;

describe("the clip view", () => {
  it("names the clip in its header beside the tabs and shows its editor", async () => {
    const { container } = await openView({ riff: notesClip("Riff") }, "riff");
    const icon = container.querySelector<HTMLElement>(".panel-header .clip-header .clip-header-icon")!;
    expect(icon.title).toBe("Notes");
    const palette = document.createElement("span");
    palette.style.color = paletteColorCss({ palette_index: 4 });
    expect(icon.style.color).toBe(palette.style.color);
    expect(icon.querySelector("svg")).not.toBeNull();
    expect(container.querySelector(".clip-header-name")?.textContent).toBe("Riff");
    expect(screen.getAllByRole("tab").map((tab) => [tab.textContent, tab.getAttribute("aria-selected")])).toEqual([
      ["Editor", "true"],
      ["Mixer", "false"],
    ]);
    await vi.waitFor(() => expect(body(container).querySelector(".core-editor .notes")).not.toBeNull());
  });

  it("switches to the mixer by its tab and keeps the clip", async () => {
    const driver = await openView({ riff: notesClip("Riff") }, "riff");
    fireEvent.click(screen.getByRole("tab", { name: "Mixer" }));
    expect(driver.mode()).toBe("mixer");
    await vi.waitFor(() => expect(body(driver.container).querySelector(".channel-strip")).not.toBeNull());
    expect(body(driver.container).querySelector(".core-editor")).toBeNull();
    expect(driver.container.querySelector(".clip-header-name")?.textContent).toBe("Riff");
  });

  it.each<[string, KeyboardEventInit, boolean]>([
    ["Ctrl+Tab", { ctrlKey: true }, true],
    ["Ctrl+Shift+Tab", { ctrlKey: true, shiftKey: true }, false],
    ["Ctrl+Alt+Tab", { ctrlKey: true, altKey: true }, false],
    ["Ctrl+Meta+Tab", { ctrlKey: true, metaKey: true }, false],
    ["Tab", {}, false],
  ])("%s: switching %s", async (_, modifiers, switches) => {
    const driver = await openView({ riff: notesClip("Riff") }, "riff");
    const stopped = vi.spyOn(KeyboardEvent.prototype, "stopPropagation");
    const event = new KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true, ...modifiers });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(switches);
    expect(stopped).toHaveBeenCalledTimes(switches ? 1 : 0);
    expect(driver.mode()).toBe(switches ? "mixer" : "editor");
    if (!switches) return;
    await vi.waitFor(() => expect(body(driver.container).querySelector(".mixer")).not.toBeNull());
    fireEvent.keyDown(window, { key: "Tab", ctrlKey: true });
    expect(driver.mode()).toBe("editor");
    await vi.waitFor(() => expect(body(driver.container).querySelector(".core-editor")).not.toBeNull());
  });

  it("leaves Ctrl+Tab alone while a text field has the focus", async () => {
    const driver = await openView({ riff: notesClip("Riff") }, "riff");
    const field = screen.getByRole("textbox", { name: "Somewhere to type" });
    field.focus();
    expect(fireEvent.keyDown(field, { key: "Tab", ctrlKey: true })).toBe(true);
    expect(driver.mode()).toBe("editor");
  });

  it("asks for a clip when none is selected, and welcomes a project without clips", async () => {
    const some = await openView({ riff: notesClip("Riff") }, null);
    expect(header(some.container)).toBeNull();
    expect(body(some.container).querySelector(".no-clip")?.textContent).toBe(noClipText);
    cleanup();
    const none = await openView({}, null);
    expect(body(none.container).querySelector(".welcome")).not.toBeNull();
    expect(body(none.container).querySelector(".no-clip")).toBeNull();
  });

  it("falls back when the selected clip is deleted: the no-clip text, then the welcome view", async () => {
    const { container } = await openView({ riff: notesClip("Riff"), lead: notesClip("Lead") }, "riff");
    await vi.waitFor(() => expect(container.querySelector(".core-editor")).not.toBeNull());
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ riff: null })));
    await vi.waitFor(() => expect(body(container).querySelector(".no-clip")?.textContent).toBe(noClipText));
    expect(header(container)).toBeNull();
    expect(container.querySelectorAll('[role="tab"]')).toHaveLength(2);
    fake.emit("document_changed", documentChanged(7, clipsUpdate({ lead: null })));
    await vi.waitFor(() => expect(body(container).querySelector(".welcome")).not.toBeNull());
  });

  it("rebuilds the editor for another clip, keeping none of the previous one", async () => {
    const driver = await openView({ riff: notesClip("Riff"), lead: notesClip("Lead") }, "riff");
    await vi.waitFor(() => expect(driver.container.querySelector(".notes")).not.toBeNull());
    const before = driver.container.querySelector(".core-editor");
    const headerBefore = header(driver.container);
    driver.setClip("lead");
    await vi.waitFor(() => expect(driver.container.querySelector(".clip-header-name")?.textContent).toBe("Lead"));
    const after = driver.container.querySelector(".core-editor");
    expect(after).not.toBeNull();
    expect(after).not.toBe(before);
    expect(before?.isConnected).toBe(false);
    expect(header(driver.container)).not.toBe(headerBefore);
  });
});
