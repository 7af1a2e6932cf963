// The project window's left panel: the "Project" row and the clip tree. It keeps the explorer selection in
// step with what is visible, reports the current clip, gathers each entry's problems, and creates, imports,
// deletes, reloads and plays entries through its menus.
import { batch, createEffect, createMemo, createSignal, on, Show } from "solid-js";
import { MutationFailed } from "../../backend/client";
import type { ClipId, ClipTreeEntry, FolderId } from "../../backend/protocol/values";
import { Panel } from "../../controls/panel";
import { type MenuItemSpec, openPopupMenu } from "../../controls/popup_menu";
import { createStreamHealthClock } from "../../controls/stream_health_clock";
import { showMessage } from "../../platform/dialog";
import { audioCoreOf } from "../../stores/document/audio_clip";
import { useDocument } from "../../stores/document/document_context";
import { entryKey, locateEntry } from "../../stores/document/entries";
import { useViewState } from "../../stores/document/view_state";
import { useProcess } from "../../stores/process/process_context";
import { clipNameInTree } from "../../vocabulary/labels";
import { chooseAudioFiles, chooseFolder } from "../drops/audio_import";
import { useFileDropTarget } from "../drops/file_drop_target";
import { useAudioImporter } from "../drops/use_audio_importer";
import { readLoadFailures } from "../problem_items";
import type { ExplorerController } from "../project_view";
import type { ExplorerSelection } from "../selection_model";
import { type ClipTreeDropApi, ClipTreeView } from "./clip_tree_view";
import { folderAncestry } from "./clip_tree_model";
import { type CreatableKind, newClipItems } from "./creatable_kinds";
import {
  currentClip,
  deleteImpact,
  deleteTitle,
  deleteWarning,
  entryProblemsIn,
  firstTopLevelClip,
  importLabel,
  playBlocked,
  problemsByEntry,
  visibleEntryKeys,
} from "./explorer_model";
import { clipKindIcons, FolderIcon } from "./kind_icons";
import "./explorer.css";

export interface ExplorerProps {
  selection: ExplorerSelection;
  onSelectionChange: (selection: ExplorerSelection) => void;
  onSelect: (clip: ClipId | null) => void;
  onOpenProblems: () => void;
  controller?: (controller: ExplorerController) => void;
}

export const reloadUnchangedText =
  "The file is the one this asset was imported or last reloaded from, so the project is unchanged.";

function logged(what: string): (error: unknown) => void {
  return (error) => console.error(`Could not ${what}:`, error);
}

function PlusIcon() {
  return (
    <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
      <path
        d="M6 1.5v9M1.5 6h9"
        fill="none"
        stroke="currentColor"
        stroke-width="1.5"
        stroke-linecap="round"
      />
    </svg>
  );
}

// A wave line filled with the current colour.
function ProjectGlyph() {
  return (
    <svg width="1em" height="1em" viewBox="0 0 16 16" aria-hidden="true">
      <path
        fill="currentColor"
        d="M0 8c1.6 0 2-5 4-5s2.4 10 4 10 2-10 4-10 2.4 5 4 5v1.6c-1 0-1.6-2.4-2.3-4.3C13.1 3.4 12.7 4.6 12.1 7c-.8 3.3-1.5 7.6-4.1 7.6S4.7 10.3 3.9 7C3.3 4.6 2.9 3.4 2.3 5.3 1.6 7.2 1 9.6 0 9.6Z"
      />
    </svg>
  );
}

export function Explorer(props: ExplorerProps) {
  const document = useDocument();
  const view = useViewState();
  const process = useProcess();
  const importer = useAudioImporter();
  const doc = document.document;
  const [pending, setPending] = createSignal<ClipTreeEntry[]>();
  let treeApi: ClipTreeDropApi | undefined;

  const tree = () => ({ folders: doc.folders, topLevel: doc.topLevel });
  const visible = createMemo(() => visibleEntryKeys(tree(), view.viewState.expandedFolders));
  const selectedEntries = () => (props.selection.type === "entries" ? props.selection.entries : []);

  // Selected entries that went out of view (collapsed away or deleted) leave the selection.
  createEffect(() => {
    const entries = selectedEntries();
    const shown = visible();
    const kept = entries.filter((entry) => shown.has(entryKey(entry)));
    if (kept.length !== entries.length) props.onSelectionChange({ type: "entries", entries: kept });
  });

  // A pending selection takes over once every entry of it is visible.
  createEffect(() => {
    const waiting = pending();
    const shown = visible();
    if (!waiting || !waiting.every((entry) => shown.has(entryKey(entry)))) return;
    batch(() => {
      setPending(undefined);
      props.onSelectionChange({ type: "entries", entries: waiting });
    });
  });

  const current = createMemo<ClipId | null>((previous) => currentClip(props.selection, doc, previous), null);
  createEffect(on(current, (clip) => props.onSelect(clip)));
  // With no current clip, the first top-level clip becomes the selection.
  createEffect(() => {
    if (current() !== null) return;
    const first = firstTopLevelClip(doc);
    if (first !== undefined) props.onSelectionChange({ type: "entries", entries: [{ type: "clip", id: first }] });
  });

  function setSelection(entries: ClipTreeEntry[]): void {
    batch(() => {
      setPending(undefined);
      props.onSelectionChange({ type: "entries", entries });
    });
  }

  function selectProject(): void {
    batch(() => {
      setPending(undefined);
      props.onSelectionChange({ type: "project" });
    });
  }

  // The entries wait as the pending selection while each collapsed folder from `parent` up is expanded.
  async function reveal(entries: ClipTreeEntry[], parent: FolderId | null): Promise<void> {
    if (entries.length === 0) return;
    setPending(entries);
    try {
      for (const folder of folderAncestry(tree(), parent)) {
        if (!view.viewState.expandedFolders[folder]) await view.setFolderExpansion(folder, true);
      }
    } catch (error) {
      setPending(undefined);
      throw error;
    }
  }

  const controller: ExplorerController = {
    select: (entries, parent) => void reveal(entries, parent).catch(logged("show the new entries")),
    open(clip) {
      if (doc.clips[clip] === undefined) return;
      const parent = locateEntry(tree(), { type: "clip", id: clip })?.parent ?? null;
      void reveal([{ type: "clip", id: clip }], parent).catch(logged("show the clip"));
    },
  };
  props.controller?.(controller);

  const problems = createMemo(() =>
    problemsByEntry(document.diagnostics, readLoadFailures(process.selectors.loadFailures()), doc),
  );
  const streamHealth = createStreamHealthClock(() => process.process.streamHealth);

  async function newClip(kind: CreatableKind, parent: FolderId | null): Promise<void> {
    const id = await document.actions.insertNewClip({ kind }, parent, null);
    if (id) await reveal([{ type: "clip", id }], parent);
  }

  async function newFolder(parent: FolderId | null): Promise<void> {
    const id = await document.actions.insertFolder("Folder", parent, null);
    await reveal([{ type: "folder", id }], parent);
  }

  async function importPaths(paths: string[] | null, parent: FolderId | null): Promise<void> {
    if (!paths || paths.length === 0) return;
    await reveal(await importer.importPaths(paths, parent), parent);
  }

  function addMenu(parent: FolderId | null): MenuItemSpec[] {
    const AudioIcon = clipKindIcons.audio;
    return [
      {
        type: "submenu",
        text: "New",
        items: [
          ...newClipItems((kind) => newClip(kind, parent)),
          { type: "separator" },
          {
            type: "item",
            text: "Folder",
            icon: () => <FolderIcon aria-hidden="true" />,
            action: () => newFolder(parent),
          },
        ],
      },
      {
        type: "submenu",
        text: "Import",
        items: [
          {
            type: "item",
            text: "Audio Files...",
            icon: () => <AudioIcon aria-hidden="true" />,
            action: async () => importPaths(await chooseAudioFiles(true), parent),
          },
          {
            type: "item",
            text: "Folder...",
            action: async () => {
              const folder = await chooseFolder();
              await importPaths(folder === null ? null : [folder], parent);
            },
          },
        ],
      },
    ];
  }

  async function deleteSelected(): Promise<void> {
    const entries = [...selectedEntries()];
    if (entries.length === 0) return;
    const impact = deleteImpact(doc, entries);
    const warning = deleteWarning(doc, entries, impact);
    if (warning !== undefined) {
      const answer = await showMessage(warning, { title: deleteTitle(entries), kind: "warning", buttons: "ok_cancel" });
      if (answer !== "ok") return;
    }
    await document.actions.removeEntries(entries);
    for (const clip of impact.deleted) process.actions.forgetClipHealth(clip);
  }

  async function reload(clip: ClipId): Promise<void> {
    const asset = audioCoreOf(doc.clips[clip])?.asset;
    if (asset === undefined) return;
    try {
      const changed = await document.reloadAsset(asset);
      if (!changed) await showMessage(reloadUnchangedText, { title: "File unchanged", kind: "info" });
    } catch (error) {
      const message = error instanceof MutationFailed ? error.error.message : String(error);
      await showMessage(message, { title: "Couldn't reload the audio file", kind: "error" });
    }
  }

  const deleteItem: MenuItemSpec = { type: "item", text: "Delete", action: deleteSelected };

  function onBackgroundMenu(event: MouseEvent): void {
    event.preventDefault();
    openPopupMenu(event.clientX, event.clientY, addMenu(null));
  }

  function onFolderMenu(folder: FolderId, event: MouseEvent): void {
    openPopupMenu(event.clientX, event.clientY, [...addMenu(folder), { type: "separator" }, deleteItem]);
  }

  function onClipMenu(clip: ClipId, event: MouseEvent): void {
    const items: MenuItemSpec[] =
      doc.clips[clip]?.kind === "audio"
        ? [{ type: "item", text: "Reload Audio File", action: () => reload(clip) }, { type: "separator" }]
        : [];
    openPopupMenu(event.clientX, event.clientY, [...items, deleteItem]);
  }

  const drop = useFileDropTarget({
    onPreview: (point) => treeApi?.previewAt(point),
    placeAt: (point) => treeApi?.insertionAt(point) ?? { parent: null, index: null },
    onImported: (entries, place) => void reveal(entries, place.parent).catch(logged("show the imported entries")),
  });

  const header = (
    <>
      Explorer
      <button
        type="button"
        class="explorer-add-button"
        title="Add clip or folder"
        aria-label="Add clip or folder"
        aria-haspopup="menu"
        onClick={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          openPopupMenu(box.left, box.bottom, addMenu(null));
        }}
      >
        <PlusIcon />
      </button>
    </>
  );

  return (
    <Panel class="explorer" inset header={header}>
      <div ref={drop.ref} class="explorer-drop-zone" classList={{ receiving: drop.receiving() }}>
        <Show when={drop.receiving()}>
          <div class="explorer-drop-label">{importLabel(drop.loadableCount())}</div>
        </Show>
        <div
          class="explorer-project-row"
          classList={{ selected: props.selection.type === "project" }}
          onClick={selectProject}
        >
          <div class="tree-row-icon">
            <ProjectGlyph />
          </div>
          <span class="tree-row-label">Project</span>
        </div>
        <div class="explorer-tree">
          <Show
            when={doc.topLevel.length > 0}
            fallback={
              <div class="no-clips-fallback empty-state quiet" onContextMenu={onBackgroundMenu}>
                <p>This project has no clips yet.</p>
                <p>Add one to start your adventure!</p>
              </div>
            }
          >
            <ClipTreeView
              folders={doc.folders}
              topLevel={doc.topLevel}
              clipName={(clip) => clipNameInTree(doc, clip)}
              clipKind={(clip) => doc.clips[clip]?.kind}
              clipDescription={(clip) => doc.clips[clip]?.description ?? ""}
              renameClip={document.actions.renameClip}
              renameFolder={document.actions.renameFolder}
              moveEntries={document.actions.moveEntries}
              isFolderExpanded={(folder) => view.viewState.expandedFolders[folder] === true}
              setFolderExpansion={view.setFolderExpansion}
              selection={selectedEntries()}
              setSelection={setSelection}
              onContextMenu={onBackgroundMenu}
              onFolderContextMenu={onFolderMenu}
              onClipContextMenu={onClipMenu}
              {...(process.process.active
                ? { onClipPlay: (clip: ClipId) => void process.actions.triggerClip(clip) }
                : {})}
              clipPlayBlocked={(clip) => playBlocked(doc, clip)}
              clipInstanceCount={(clip) => process.selectors.playingInstanceCount(clip)}
              clipStreamHealth={streamHealth}
              entryProblems={(entry) => entryProblemsIn(problems(), entry)}
              onOpenProblems={props.onOpenProblems}
              dropController={(api) => (treeApi = api)}
            />
          </Show>
        </div>
      </div>
    </Panel>
  );
}
