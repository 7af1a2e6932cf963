import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipTreeEntry } from "../../../../src/backend/protocol/values";
import { DropContextProvider } from "../../../../src/project/drops/drop_context";
import { ContentHint, StippledAddHint } from "../../../../src/project/explorer/content_hint";
import { Welcome } from "../../../../src/project/explorer/welcome";
import { DocumentProvider } from "../../../../src/stores/document/document_context";
import { clipsUpdate, documentChanged, documentView } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { followProjectTree } from "../../../support/fake_project_tree";
import { projectWindowAnswers } from "../../../support/project_window_answers";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
  Reflect.deleteProperty(document, "elementFromPoint");
});

async function mountWelcome() {
  const view = documentView();
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ document: view }))) fake.onQuery(kind, reply);
  fake.onQuery("asset.audio_import", (query) => {
    const path = (query as { path: string }).path;
    if (path.endsWith(".wav")) return ok({ type: "audio_import", import: { kind: "file" } });
    if (path.endsWith("/drums")) {
      const folder = { name: "drums", files: ["kick.wav", "snare.wav", "hat.wav"], folders: [] };
      return ok({ type: "audio_import", import: { kind: "folder", folder, skipped: [] } });
    }
    return ok({ type: "audio_import", import: { kind: "unsupported" } });
  });
  fake.onQuery("audio_extensions", ok({ type: "audio_extensions", extensions: ["wav"] }));
  const created: ClipTreeEntry[][] = [];
  render(() => (
    <DocumentProvider id={fakeProjectId}>
      <DropContextProvider>
        <Welcome onCreated={(entries) => created.push(entries)} />
      </DropContextProvider>
    </DocumentProvider>
  ));
  const root = await vi.waitFor(
    () => {
      const found = document.querySelector<HTMLElement>(".welcome");
      if (!found) throw new Error("the document has not loaded");
      return found;
    },
    { timeout: 10_000 },
  );
  // jsdom lays nothing out: every point is over the view.
  Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => root });
  const title = () => root.querySelector(".welcome-import-title")?.textContent;
  return { root, title, created, project: followProjectTree(fake, view) };
}

describe("the welcome view", () => {
  it.each([
    ["one audio file", ["/a.wav"], "Import 1 audio clip", true],
    ["a folder of three files", ["/music/drums"], "Import 3 audio clips", true],
    ["a file that is not audio", ["/notes.txt"], "Drop audio files or a folder here", false],
  ])("titles a drag of %s", async (_, paths, title, receiving) => {
    const welcome = await mountWelcome();
    expect(welcome.title()).toBe("Drop audio files or a folder here");
    fake.dragDrop({ type: "enter", paths, position: { x: 10, y: 10 } });
    await vi.waitFor(() => expect(fake.requestsOf("asset.audio_import")).toHaveLength(paths.length));
    await vi.waitFor(() => expect(welcome.title()).toBe(title));
    expect(welcome.root.classList.contains("drag-over")).toBe(true);
    expect(welcome.root.classList.contains("receiving")).toBe(receiving);
    fake.dragDrop({ type: "leave" });
    expect(welcome.root.className).toBe("welcome");
  });

  it("offers the five empty kinds, each creating a clip at the end of the top level", async () => {
    const welcome = await mountWelcome();
    expect(
      [...document.querySelectorAll(".welcome-kind")].map((kind) => [
        kind.querySelector(".welcome-kind-name")?.textContent,
        kind.querySelector(".welcome-kind-description")?.textContent,
        kind.querySelector(".welcome-kind-icon svg") !== null,
      ]),
    ).toEqual([
      ["Sequence", "Plays its clips one after another", true],
      ["Choice", "Plays only one of its clips", true],
      ["Loop", "Repeats a clip", true],
      ["Stack", "Plays its clips at the same time", true],
      ["Timeline", "Places clips at points in time", true],
    ]);
    fireEvent.click(screen.getByRole("button", { name: /^Loop/ }));
    await vi.waitFor(() => expect(welcome.created).toHaveLength(1));
    const [insert] = welcome.project.applied as { id: string }[];
    expect(insert).toEqual({
      action: "document_insert_new_clip",
      id: expect.any(String),
      args: { kind: "loop" },
      parent: null,
      index: null,
    });
    expect(welcome.created).toEqual([[{ type: "clip", id: insert!.id }]]);
  });

  it("does nothing when the file dialog is cancelled, and imports the chosen files at the top level", async () => {
    const welcome = await mountWelcome();
    fireEvent.click(screen.getByRole("button", { name: "Import Audio…" }));
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]!.args).toMatchObject({ multiple: true, filters: [{ name: "Audio", extensions: ["wav"] }] });
    fake.answerDialog(null);
    await new Promise((settled) => setTimeout(settled, 20));
    expect([welcome.created, fake.requestsOf("asset.audio_import")]).toEqual([[], []]);

    // A project with a folder of its own, so the import asks for none.
    fake.onQuery("project.path", ok({ type: "path", path: "/music/song.corvane" }));
    fake.onMutation("project.transaction", () => {
      fake.emit("document_changed", documentChanged(2, clipsUpdate({})));
      return ok({ changed: true, revision: 2 });
    });
    fireEvent.click(screen.getByRole("button", { name: "Import Audio…" }));
    fake.answerDialog(["/a.wav"]);
    await vi.waitFor(() => expect(welcome.created).toEqual([[{ type: "clip", id: expect.any(String) }]]));
    const [transaction] = fake.requestsOf("project.transaction");
    const edits = (transaction!.request as { mutation: { mutations: { action: string; parent?: unknown }[] } }).mutation
      .mutations;
    expect(edits.map((edit) => [edit.action, edit.parent])).toEqual([
      ["import_asset", undefined],
      ["document_insert_new_clip", null],
    ]);
  });
});

describe("content hints", () => {
  it.each([
    [
      { left: 40, right: 240, top: 12, height: 20 },
      { left: "40px", width: "200px", top: "12px", height: "20px", bottom: "" },
    ],
    [{ left: 40, right: 10 }, { left: "40px", width: "0px", top: "0px", height: "", bottom: "0px" }],
  ])("place their text over the empty area %#", (place, style) => {
    render(() => <ContentHint {...place}>Double-click to add a note</ContentHint>);
    const hint = document.querySelector<HTMLElement>(".content-hint")!;
    expect(hint.getAttribute("aria-hidden")).toBe("true");
    expect(hint.querySelector(".content-hint-text")?.textContent).toBe("Double-click to add a note");
    const { left, width, top, height, bottom } = hint.style;
    expect({ left, width, top, height, bottom }).toEqual(style);
  });

  it("add the explorer as the second line of a stippled button's hint", () => {
    const { container } = render(() => <StippledAddHint>Add a clip to repeat</StippledAddHint>);
    expect([...container.querySelectorAll("span")].map((span) => [span.className, span.textContent])).toEqual([
      ["", "Add a clip to repeat"],
      ["stippled-add-button-hint-secondary", "or drag from the Explorer"],
    ]);
  });
});
