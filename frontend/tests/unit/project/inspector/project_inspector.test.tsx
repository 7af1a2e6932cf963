import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { createSignal, ErrorBoundary } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ContextDefinition } from "../../../../src/backend/protocol/answers";
import { AuthorsField } from "../../../../src/project/inspector/authors_field";
import { ProjectContextInput } from "../../../../src/project/inspector/project_context_input";
import { ProjectInspector } from "../../../../src/project/inspector/project_inspector";
import { installContexts, uninstallContexts } from "../../../../src/stores/document/context_registry";
import { clipsUpdate, properties, type DocumentParts } from "../../../support/document_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import {
  createEditAnswers,
  projectMutations,
  renderInWindow,
  type WindowOptions,
} from "../../../support/window_harness";

const tempoContext: ContextDefinition = {
  context: "tempo",
  input: {
    name: "Tempo",
    default_value: { type: "decimal", value: 120 },
    min: 20,
    max: 999,
    drag: { scale: "linear", interval: 0.1, rate: 2 },
  },
  source: { type: "decimal_input", bipolar: false, default_value: 120, min: 20, max: 999 },
};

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

function edit(field: HTMLElement, text: string) {
  field.focus();
  fireEvent.input(field, { target: { value: text } });
  field.blur();
}

const activeEngine = { project: fakeProjectId, sample_rate: 48000 };

function openInspector(
  props: DocumentParts["properties"] = {},
  engine: WindowOptions["engine"] = activeEngine,
) {
  renderInWindow(fake, () => <ProjectInspector />, {
    properties: {
      name: "Song",
      authors: ["Ann"],
      description: "A tune",
      sample_rate: 48000,
      context_values: [{ context: "tempo", value: { type: "decimal", value: 98.46 } }],
      ...props,
    },
    engine,
  });
  return screen.findByRole("heading", { name: "Project" });
}

const select = () => screen.getByRole<HTMLSelectElement>("combobox", { name: "Target sample rate" });
const note = () => document.querySelector(".project-inspector-note");

describe("ProjectInspector", () => {
  it("shows and edits the title, description and context defaults", async () => {
    const edits = createEditAnswers(fake);
    for (const kind of ["document_set_name", "document_set_description", "document_set_context_value"]) {
      edits.accept(`project.${kind}`);
    }
    await openInspector();
    const title = screen.getByRole<HTMLInputElement>("textbox", { name: "Title" });
    const description = screen.getByRole<HTMLTextAreaElement>("textbox", { name: "Description" });
    const tempo = screen.getByRole<HTMLInputElement>("textbox", { name: "Project Tempo" });
    expect([title.value, description.value, tempo.value]).toEqual(["Song", "A tune", "98.5 bpm"]);
    expect(screen.getByText("Tempo").getAttribute("title")).toBe(
      "What clips play at for Tempo when nothing above them provides one, in Vessik and in the game.",
    );

    edit(title, "Song 2");
    edit(description, "A longer tune");
    // Beyond the tempo context's bounds the value stops at them.
    edit(tempo, "1500");
    await waitFor(() => expect(projectMutations(fake, "project.document_set_context_value")).toHaveLength(1));
    expect(projectMutations(fake, "project.document_set_name")).toEqual([
      { action: "document_set_name", name: "Song 2" },
    ]);
    expect(projectMutations(fake, "project.document_set_description")).toEqual([
      { action: "document_set_description", description: "A longer tune" },
    ]);
    expect(projectMutations(fake, "project.document_set_context_value")).toEqual([
      { action: "document_set_context_value", context: "tempo", value: { type: "decimal", value: 999 } },
    ]);
  });

  it("offers the listed rates with the document's one selected and returns to it from a refused one", async () => {
    fake.onMutation("project.document_set_sample_rate", refused({ error: { type: "x" }, message: "No." }));
    await openInspector({ sample_rate: 44100 });
    const options = [...select().options];
    expect(options.map((option) => [option.value, option.text])).toEqual([
      ["44100", "44.1 kHz"],
      ["48000", "48 kHz"],
      ["88200", "88.2 kHz"],
      ["96000", "96 kHz"],
    ]);
    expect(select().value).toBe("44100");
    fireEvent.change(select(), { target: { value: "96000" } });
    expect(select().value).toBe("96000");
    await waitFor(() => expect(select().value).toBe("44100"));
    expect(projectMutations(fake, "project.document_set_sample_rate")).toHaveLength(1);
  });

  it("shows a rate outside the list as a custom choice and sends a listed one by its key", async () => {
    fake.onMutation("project.document_set_sample_rate", held);
    await openInspector({ sample_rate: 22050 });
    const custom = select().options[4]!;
    expect([custom.value, custom.text, custom.selected, custom.disabled]).toEqual([
      "",
      "22.05 kHz (custom)",
      true,
      true,
    ]);
    fireEvent.change(select(), { target: { value: "48000" } });
    await waitFor(() => expect(projectMutations(fake, "project.document_set_sample_rate")).toHaveLength(1));
    expect(projectMutations(fake, "project.document_set_sample_rate")[0]).toEqual({
      action: "document_set_sample_rate",
      sample_rate: "48000",
    });
  });

  it.each([
    ["an active engine at another rate", activeEngine, 44100, "48 kHz"],
    ["an active engine at the same rate", activeEngine, 48000, undefined],
    ["an engine playing another project", { project: "other", sample_rate: 48000 }, 44100, undefined],
    ["an engine without a rate", { project: fakeProjectId, sample_rate: null }, 44100, undefined],
  ])("tells of resampling only for %s", async (_, engine, rate, told) => {
    await openInspector({ sample_rate: rate }, engine);
    expect(note()?.textContent).toBe(
      told === undefined ? undefined : `The audio device runs at ${told}, so playback is resampled to it.`,
    );
  });

  it("follows the engine as it starts and stops playing the project", async () => {
    await openInspector({ sample_rate: 44100 }, { project: null, sample_rate: null });
    expect(note()).toBeNull();
    const changed = (project: string | null, rate: number | null) =>
      fake.emit("audio_engine_changed", { type: "active_project_changed", project, sample_rate: rate, error: null });
    changed(fakeProjectId, 96000);
    await waitFor(() => expect(note()?.textContent).toContain("96 kHz"));
    changed(null, null);
    await waitFor(() => expect(note()).toBeNull());
  });

  it("shows an added author at once and once only when the document confirms it", async () => {
    // The change also renames the project, which shows when it has arrived.
    createEditAnswers(fake).accept("project.document_set_authors", (mutation) =>
      clipsUpdate(
        {},
        { properties: properties({ name: "Arrived", authors: (mutation as { authors: string[] }).authors }) },
      ),
    );
    await openInspector();
    fireEvent.click(screen.getByRole("button", { name: "Add author" }));
    const input = screen.getByRole("textbox", { name: "New author" });
    fireEvent.input(input, { target: { value: "Bo" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Author 2" }).value).toBe("Bo");
    await waitFor(() =>
      expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Title" }).value).toBe("Arrived"),
    );
    expect(screen.getAllByRole("textbox", { name: /^Author / })).toHaveLength(2);
  });
});

describe("ProjectContextInput", () => {
  it("stops on a context value that is not a decimal", async () => {
    renderInWindow(
      fake,
      () => (
        <ErrorBoundary fallback={(error: Error) => <p role="alert">{error.message}</p>}>
          <ProjectContextInput context="tempo" />
        </ErrorBoundary>
      ),
      { properties: { context_values: [{ context: "tempo", value: { type: "integer", value: 120 } }] } },
    );
    expect((await screen.findByRole("alert")).textContent).toBe("tempo is a decimal, not a integer");
  });
});

describe("AuthorsField", () => {
  function renderField(initial: string[]) {
    const [authors, setAuthors] = createSignal(initial);
    const onChange = vi.fn<(next: string[]) => Promise<unknown>>(() => new Promise(() => {}));
    render(() => <AuthorsField authors={authors()} onChange={onChange} />);
    const rows = () => screen.queryAllByRole<HTMLInputElement>("textbox", { name: /^Author / }).map((row) => row.value);
    return { setAuthors, onChange, rows };
  }

  it.each([
    ["an emptied field removes its author", "   ", ["Ann", "Cy"]],
    ["spaces around a name are kept", "  Bo Lee ", ["Ann", "  Bo Lee ", "Cy"]],
  ])("%s", (_, text, expected) => {
    const { onChange } = renderField(["Ann", "Bo", "Cy"]);
    edit(screen.getByRole("textbox", { name: "Author 2" }), text);
    expect(onChange.mock.calls).toEqual([[expected]]);
  });

  it("ignores a row's commit once the list has changed under it", () => {
    const { setAuthors, onChange } = renderField(["Ann", "Bo", "Cy"]);
    const second = screen.getByRole("textbox", { name: "Author 2" });
    second.focus();
    fireEvent.input(second, { target: { value: "Bob" } });
    setAuthors(["Ann", "Cy"]);
    second.blur();
    expect(onChange).not.toHaveBeenCalled();
  });

  it("removes the author of a row's remove button", () => {
    const { onChange } = renderField(["Ann", "Bo"]);
    fireEvent.click(screen.getByRole("button", { name: "Remove Ann" }));
    expect(onChange.mock.calls).toEqual([[["Bo"]]]);
  });

  it("adds nothing when Escape leaves the new author", () => {
    const { onChange, rows } = renderField(["Ann"]);
    fireEvent.click(screen.getByRole("button", { name: "Add author" }));
    const input = screen.getByRole("textbox", { name: "New author" });
    expect(document.activeElement).toBe(input);
    fireEvent.input(input, { target: { value: "Bo" } });
    fireEvent.keyDown(input, { key: "Escape" });
    expect(screen.queryByRole("textbox", { name: "New author" })).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
    expect(rows()).toEqual(["Ann"]);
  });

  it("shows a new author as the last row until the list changes", () => {
    const { setAuthors, onChange, rows } = renderField(["Ann"]);
    fireEvent.click(screen.getByRole("button", { name: "Add author" }));
    const input = screen.getByRole("textbox", { name: "New author" });
    fireEvent.input(input, { target: { value: " Bo " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange.mock.calls).toEqual([[["Ann", " Bo "]]]);
    expect(rows()).toEqual(["Ann", " Bo "]);
    setAuthors(["Ann", " Bo "]);
    expect(rows()).toEqual(["Ann", " Bo "]);
  });

  it("drops the new author when its change fails", async () => {
    const { onChange, rows } = renderField(["Ann"]);
    onChange.mockRejectedValueOnce(new Error("refused"));
    fireEvent.click(screen.getByRole("button", { name: "Add author" }));
    const input = screen.getByRole("textbox", { name: "New author" });
    fireEvent.input(input, { target: { value: "Bo" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(rows()).toEqual(["Ann", "Bo"]);
    await waitFor(() => expect(rows()).toEqual(["Ann"]));
    expect(console.error).toHaveBeenCalled();
  });
});
