import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentView } from "../../../../src/backend/protocol/answers";
import type { ClipTreeEntry } from "../../../../src/backend/protocol/values";
import { PopupMenuRoot } from "../../../../src/controls/popup_menu";
import { DropContextProvider } from "../../../../src/project/drops/drop_context";
import { Explorer } from "../../../../src/project/explorer/explorer";
import type { ExplorerController } from "../../../../src/project/project_view";
import { emptyExplorerSelection, type ExplorerSelection } from "../../../../src/project/selection_model";
import { DocumentProvider } from "../../../../src/stores/document/document_context";
import { ViewStateProvider } from "../../../../src/stores/document/view_state";
import { ProcessProvider } from "../../../../src/stores/process/process_context";
import { clipState, documentView } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  refused,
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
});

const clip = (id: string): ClipTreeEntry => ({ type: "clip", id });
const folder = (id: string): ClipTreeEntry => ({ type: "folder", id });
const named = (name: string) => clipState({ clip: { name } });

async function mountExplorer(view: DocumentView, expanded: string[] = []) {
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ document: view }))) fake.onQuery(kind, reply);
  fake.onQuery("project.view_state", ok({ type: "view_state", view_state: { expanded_folders: expanded } }));
  const project = followProjectTree(fake, view);
  const [selection, setSelection] = createSignal<ExplorerSelection>(emptyExplorerSelection());
  const current: (string | null)[] = [];
  let controller: ExplorerController | undefined;
  render(() => (
    <>
      <DocumentProvider id={fakeProjectId}>
        <ViewStateProvider id={fakeProjectId}>
          <ProcessProvider id={fakeProjectId}>
            <DropContextProvider>
              <Explorer
                selection={selection()}
                onSelectionChange={setSelection}
                onSelect={(chosen) => current.push(chosen)}
                onOpenProblems={() => {}}
                controller={(given) => (controller = given)}
              />
            </DropContextProvider>
          </ProcessProvider>
        </ViewStateProvider>
      </DocumentProvider>
      <PopupMenuRoot />
    </>
  ));
  await vi.waitFor(() => screen.getByText("Project"), { timeout: 10_000 });
  const row = (label: string) => {
    const found = [...document.querySelectorAll<HTMLElement>(".tree-row")].find(
      (element) => element.querySelector(".tree-row-label")?.textContent === label,
    );
    if (!found) throw new Error(`no row ${label}`);
    return found;
  };
  const selectedRows = () =>
    [...document.querySelectorAll(".tree-row.selected .tree-row-label")].map((label) => label.textContent);
  return {
    project,
    selection,
    current,
    controller: () => controller!,
    row,
    selectedRows,
    // The last clip reported current.
    shown: () => current.at(-1),
  };
}

// Opens the row's context menu and chooses the items along the path, submenus first.
function choose(target: HTMLElement, ...path: string[]): void {
  fireEvent.contextMenu(target);
  for (const text of path) {
    const escaped = text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    fireEvent.click(screen.getByRole("menuitem", { name: new RegExp(`^${escaped}`) }));
  }
}

const sent = (kind: string) =>
  fake.requestsOf(kind).map((request) => (request.request as { mutation: unknown }).mutation);

describe("the explorer's selection", () => {
  // Top level: drums (kick, snare), bass, keys.
  const song = documentView({
    folders: { drums: { name: "Drums", children: [clip("kick"), clip("snare")] } },
    topLevel: [folder("drums"), clip("bass"), clip("keys")],
    clips: { kick: named("Kick"), snare: named("Snare"), bass: named("Bass"), keys: named("Keys") },
  });

  it("starts on the first top-level clip", async () => {
    const explorer = await mountExplorer(song);
    await vi.waitFor(() => expect(explorer.selectedRows()).toEqual(["Bass"]));
    expect(explorer.shown()).toBe("bass");
  });

  it("prunes a collapsed folder's entries and keeps the current clip", async () => {
    const explorer = await mountExplorer(song, ["drums"]);
    fireEvent.click(explorer.row("Kick"));
    fireEvent.click(explorer.row("Snare"), { ctrlKey: true });
    expect(explorer.selectedRows()).toEqual(["Kick", "Snare"]);
    expect(explorer.shown()).toBe("kick");
    fireEvent.click(explorer.row("Drums").querySelector(".tree-row-chevron")!);
    await vi.waitFor(() => expect(explorer.selection()).toEqual({ type: "entries", entries: [] }));
    expect(explorer.shown()).toBe("kick");
  });

  it("keeps the current clip for the project row, and takes the first top-level clip once it is gone", async () => {
    const explorer = await mountExplorer(song, ["drums"]);
    fireEvent.click(explorer.row("Snare"));
    fireEvent.click(screen.getByText("Project"));
    expect(explorer.selection()).toEqual({ type: "project" });
    expect(document.querySelector(".explorer-project-row")?.classList.contains("selected")).toBe(true);
    expect(explorer.shown()).toBe("snare");
    const bass = explorer.row("Bass");
    explorer.project.change((tree, clips) => {
      tree.folders["drums"]!.children = [clip("kick")];
      clips["snare"] = null;
    });
    await vi.waitFor(() => expect(explorer.shown()).toBe("bass"));
    expect(explorer.selection()).toEqual({ type: "project" });
    // Rows outside the change stay mounted.
    expect(explorer.row("Bass")).toBe(bass);
  });

  it("selects the first top-level clip when the current one is deleted, unasked for an unused clip", async () => {
    const explorer = await mountExplorer(song);
    fireEvent.click(explorer.row("Keys"));
    choose(explorer.row("Keys"), "Delete");
    await vi.waitFor(() => expect(explorer.selectedRows()).toEqual(["Bass"]));
    expect(sent("project.document_remove_entries")).toEqual([
      { action: "document_remove_entries", entries: [clip("keys")] },
    ]);
    expect(fake.dialogs).toEqual([]);
    expect(explorer.shown()).toBe("bass");
  });

  it("selects a right-clicked row outside the selection alone, and keeps a selection it belongs to", async () => {
    const explorer = await mountExplorer(song);
    fireEvent.click(explorer.row("Bass"));
    fireEvent.click(explorer.row("Keys"), { ctrlKey: true });
    fireEvent.contextMenu(explorer.row("Keys"));
    expect(explorer.selectedRows()).toEqual(["Bass", "Keys"]);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.contextMenu(explorer.row("Drums"));
    expect(explorer.selectedRows()).toEqual(["Drums"]);
    expect(screen.getByRole("menuitem", { name: /^Delete/ })).not.toBeNull();
  });
});

describe("creating and revealing", () => {
  // Top level: outer (inner (deep)), bass; both folders collapsed.
  const nested = documentView({
    folders: {
      outer: { name: "Outer", children: [folder("inner")] },
      inner: { name: "Inner", children: [clip("deep")] },
    },
    topLevel: [folder("outer"), clip("bass")],
    clips: { deep: named("Deep"), bass: named("Bass") },
  });

  it("expands each collapsed folder from the parent up, one after the other, then selects the new clip", async () => {
    const explorer = await mountExplorer(nested);
    const expansions = explorer.project.holdExpansions();
    explorer.project.change((tree, clips) => {
      tree.folders["inner"]!.children.push(clip("fresh"));
      clips["fresh"] = named("Fresh");
    });
    await vi.waitFor(() => expect(explorer.project.tree.folders["inner"]!.children).toHaveLength(2));
    explorer.controller().select([clip("fresh")], "inner");
    await vi.waitFor(() => expect(expansions.waiting()).toBe(1));
    expect(sent("project.set_folder_expansion")).toEqual([
      { action: "set_folder_expansion", folder: "inner", expanded: true },
    ]);
    expansions.release();
    await vi.waitFor(() => expect(expansions.waiting()).toBe(1));
    expect(sent("project.set_folder_expansion").at(-1)).toEqual({
      action: "set_folder_expansion",
      folder: "outer",
      expanded: true,
    });
    expect(explorer.selectedRows()).toEqual(["Bass"]);
    expansions.release();
    await vi.waitFor(() => expect(explorer.selectedRows()).toEqual(["Fresh"]));
    expect(explorer.shown()).toBe("fresh");
  });

  it("creates a clip from a folder's menu at its end and selects it", async () => {
    const explorer = await mountExplorer(nested, ["outer"]);
    choose(explorer.row("Inner"), "New", "Stack");
    await vi.waitFor(() => expect(explorer.selectedRows()).toEqual(["Stack"]));
    const [insert] = sent("project.document_insert_new_clip") as { id: string }[];
    expect(insert).toEqual({
      action: "document_insert_new_clip",
      id: expect.any(String),
      args: { kind: "stack" },
      parent: "inner",
      index: null,
    });
    expect(explorer.shown()).toBe(insert!.id);
  });

  it("creates a folder named Folder at the top level from the add button", async () => {
    const explorer = await mountExplorer(nested);
    fireEvent.click(screen.getByRole("button", { name: "Add clip or folder" }));
    fireEvent.click(screen.getByRole("menuitem", { name: /^New/ }));
    fireEvent.click(screen.getAllByRole("menuitem", { name: /^Folder/ })[0]!);
    await vi.waitFor(() => expect(explorer.selectedRows()).toEqual(["Folder"]));
    expect(sent("project.document_insert_folder")).toEqual([
      { action: "document_insert_folder", id: expect.any(String), name: "Folder", parent: null, index: null },
    ]);
  });

  it("lists the creatable kinds by label, then the folder, and imports from its own submenu", async () => {
    await mountExplorer(nested);
    fireEvent.click(screen.getByRole("button", { name: "Add clip or folder" }));
    fireEvent.click(screen.getByRole("menuitem", { name: /^New/ }));
    const panel = document.querySelector(".popup-menu-submenu-panel")!;
    const texts = [...panel.querySelectorAll(".popup-menu-item-text")].map((text) => text.textContent);
    expect(texts).toEqual(["Choice", "Loop", "Notes", "Sequence", "Stack", "Timeline", "Folder"]);
    fireEvent.click(screen.getByRole("menuitem", { name: /^Import/ }));
    const imports = document.querySelector(".popup-menu-submenu-panel")!;
    expect([...imports.querySelectorAll(".popup-menu-item-text")].map((text) => text.textContent)).toEqual([
      "Audio Files...",
      "Folder...",
    ]);
  });
});

describe("dropping files on the tree", () => {
  it("imports them where the row under the pointer places them, and previews that row", async () => {
    const song = documentView({
      folders: { drums: { name: "Drums", children: [clip("kick"), clip("snare")] } },
      topLevel: [folder("drums")],
      clips: { kick: named("Kick"), snare: named("Snare") },
    });
    const explorer = await mountExplorer(song, ["drums"]);
    fake.onQuery("asset.audio_import", ok({ type: "audio_import", import: { kind: "file" } }));
    fake.onQuery("project.path", ok({ type: "path", path: "/music/song.corvane" }));
    fake.onMutation("project.transaction", () => ok({ changed: true, revision: explorer.project.change(() => {}) }));
    // jsdom lays nothing out: the pointer is over Snare's row, in its upper half.
    const snare = explorer.row("Snare");
    Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => snare });
    try {
      fake.dragDrop({ type: "enter", paths: ["/hat.wav"], position: { x: 5, y: 5 } });
      await vi.waitFor(() => expect(snare.classList.contains("drop-before")).toBe(true));
      fake.dragDrop({ type: "drop", paths: ["/hat.wav"], position: { x: 5, y: 5 } });
      await vi.waitFor(() => expect(fake.requestsOf("project.transaction")).toHaveLength(1));
    } finally {
      Reflect.deleteProperty(document, "elementFromPoint");
    }
    const [transaction] = fake.requestsOf("project.transaction");
    const insert = (transaction!.request as { mutation: { mutations: Record<string, unknown>[] } }).mutation
      .mutations[1];
    expect(insert).toMatchObject({ action: "document_insert_new_clip", parent: "drums", index: 1 });
    expect(snare.classList.contains("drop-before")).toBe(false);
  });
});

describe("deleting", () => {
  const kit = documentView({
    folders: { drums: { name: "Drums", children: [clip("kick"), clip("snare"), clip("hat")] } },
    topLevel: [folder("drums"), clip("bass")],
    clips: { kick: named("Kick"), snare: named("Snare"), hat: named("Hat"), bass: named("Bass") },
  });

  it("confirms a folder's deletion with what it contains, and a cancel keeps it", async () => {
    const explorer = await mountExplorer(kit);
    choose(explorer.row("Drums"), "Delete");
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]).toEqual({
      op: "dialog.message",
      args: {
        message: '"Drums" contains 3 clips, which will be deleted too.',
        title: "Delete folder",
        kind: "warning",
        buttons: "ok_cancel",
      },
    });
    fake.answerDialog("cancel");
    choose(explorer.row("Drums"), "Delete");
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(2));
    expect(sent("project.document_remove_entries")).toEqual([]);
    fake.answerDialog("ok");
    await vi.waitFor(() =>
      expect(sent("project.document_remove_entries")).toEqual([
        { action: "document_remove_entries", entries: [folder("drums")] },
      ]),
    );
    await vi.waitFor(() => expect(document.querySelector(".tree .tree-row-label")?.textContent).toBe("Bass"));
  });
});

describe("reloading an audio file", () => {
  const audio = clipState({
    clip: { name: "Loop", kind: "audio" },
    core: {
      asset: "asset-1",
      range: { start: 0, end: 8 },
      body: { start: 0, end: 8 },
      shape: null,
      content_hash: null,
      load: { type: "in_memory" },
    },
  });
  const withAudio = documentView({ clips: { loop: audio, bass: named("Bass") } });

  it("says so when the file is unchanged, and shows why a reload failed", async () => {
    const explorer = await mountExplorer(withAudio);
    fake.onMutation("project.reload_asset", ok({ changed: false, revision: 1 }));
    choose(explorer.row("Loop"), "Reload Audio File");
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(sent("project.reload_asset")).toEqual([{ action: "reload_asset", id: "asset-1" }]);
    expect(fake.dialogs[0]!.args).toEqual({
      message: "The file is the one this asset was imported or last reloaded from, so the project is unchanged.",
      title: "File unchanged",
      kind: "info",
      buttons: "ok",
    });
    fake.answerDialog("ok");
    fake.onMutation("project.reload_asset", refused({ message: "The file can't be read." }));
    choose(explorer.row("Loop"), "Reload Audio File");
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(2));
    expect(fake.dialogs[1]!.args).toEqual({
      message: "The file can't be read.",
      title: "Couldn't reload the audio file",
      kind: "error",
      buttons: "ok",
    });
  });

  it("offers reloading only for audio clips", async () => {
    const explorer = await mountExplorer(withAudio);
    fireEvent.contextMenu(explorer.row("Bass"));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Delete"]);
  });
});

describe("an empty project", () => {
  it("shows the fallback, whose context menu is the add menu", async () => {
    await mountExplorer(documentView());
    const fallback = document.querySelector<HTMLElement>(".no-clips-fallback.empty-state.quiet")!;
    expect([...fallback.querySelectorAll("p")].map((p) => p.textContent)).toEqual([
      "This project has no clips yet.",
      "Add one to start your adventure!",
    ]);
    expect(fireEvent.contextMenu(fallback)).toBe(false);
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["New", "Import"]);
  });

  it("imports audio files dropped on the fallback at the top level and selects them", async () => {
    const explorer = await mountExplorer(documentView());
    fake.onQuery("asset.audio_import", ok({ type: "audio_import", import: { kind: "file" } }));
    fake.onQuery("project.path", ok({ type: "path", path: "/music/song.corvane" }));
    fake.onMutation("project.transaction", (request) => {
      const edits = (request as { mutation: { mutations: { action: string; id: string }[] } }).mutation.mutations;
      const revision = explorer.project.change((tree, clips) => {
        for (const edit of edits.filter((each) => each.action === "document_insert_new_clip")) {
          tree.top_level.push(clip(edit.id));
          clips[edit.id] = clipState({ clip: { name: "kick", kind: "audio" } });
        }
      });
      return ok({ changed: true, revision });
    });
    const zone = document.querySelector<HTMLElement>(".explorer-drop-zone")!;
    // jsdom lays nothing out: every point is over the fallback.
    const fallback = document.querySelector(".no-clips-fallback")!;
    Object.defineProperty(document, "elementFromPoint", { configurable: true, value: () => fallback });
    try {
      fake.dragDrop({ type: "enter", paths: ["/kick.wav"], position: { x: 5, y: 5 } });
      const label = () => zone.querySelector(".explorer-drop-label")?.textContent;
      await vi.waitFor(() => expect(label()).toBe("Import 1 audio clip"));
      expect(zone.classList.contains("receiving")).toBe(true);
      fake.dragDrop({ type: "drop", paths: ["/kick.wav"], position: { x: 5, y: 5 } });
      await vi.waitFor(() => expect(explorer.selectedRows()).toEqual(["kick"]));
    } finally {
      Reflect.deleteProperty(document, "elementFromPoint");
    }
    const [transaction] = fake.requestsOf("project.transaction");
    const edits = (transaction!.request as { mutation: { mutations: { action: string; parent?: unknown }[] } })
      .mutation.mutations;
    expect(edits.map((edit) => [edit.action, edit.parent])).toEqual([
      ["import_asset", undefined],
      ["document_insert_new_clip", null],
    ]);
    expect(zone.classList.contains("receiving")).toBe(false);
  });
});
