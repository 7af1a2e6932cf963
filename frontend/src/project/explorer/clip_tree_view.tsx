// The project's folders and clips in a tree: renames, moves and folder expansion become project edits, one
// clip dragged out of the tree becomes a clip drag for other views, and each row carries its problems, stream
// condition, playing-instance badge and play button. The owner gives every datum and action.
import { createMemo, createSignal, type JSX, Show } from "solid-js";
import { Portal } from "solid-js/web";
import type { ClipId, ClipTreeEntry, FolderId } from "../../backend/protocol/values";
import { DiagnosticMarker } from "../../controls/diagnostic_marker";
import type { ClipStreamHealth } from "../../controls/stream_health_clock";
import { StreamHealthMarker } from "../../controls/stream_health_marker";
import { type DragOutController, type DragPoint, Tree, type TreeDropApi } from "../../controls/tree/tree";
import type { TreeNode } from "../../controls/tree/tree_model";
import { entryKey, parseEntryKey } from "../../stores/document/entries";
import type { Folder } from "../../stores/document/model";
import type { Problems } from "../../vocabulary/diagnostic_messages";
import { type DropPoint, useDragSource } from "../drops/drop_context";
import type { ImportPlace } from "../drops/audio_import";
import { ClipPlayButton } from "./clip_play_button";
import { dropDestination, moveDestination, treeNodes, type MoveDestination } from "./clip_tree_model";
import { InstanceBadge } from "./instance_badge";
import { clipIcon, clipIconMask, FolderIcon, iconMask } from "./kind_icons";
import "./clip_tree.css";

// What the explorer's drop of system files asks of the tree.
export interface ClipTreeDropApi {
  // Shows the drop indicator of the row under the point, or clears it.
  previewAt(point: DropPoint | undefined): void;
  // Where files dropped at the point go: by the rows' rules, else the end of the top level.
  insertionAt(point: DropPoint): ImportPlace;
}

export interface ClipTreeViewProps {
  folders: Record<FolderId, Folder>;
  topLevel: ClipTreeEntry[];
  clipName: (clip: ClipId) => string;
  // None for a clip whose data is missing.
  clipKind: (clip: ClipId) => string | undefined;
  clipDescription: (clip: ClipId) => string;
  renameClip: (clip: ClipId, name: string) => unknown;
  renameFolder: (folder: FolderId, name: string) => unknown;
  moveEntries: (entries: ClipTreeEntry[], parent: FolderId | null, index: number | null) => unknown;
  isFolderExpanded: (folder: FolderId) => boolean;
  setFolderExpansion: (folder: FolderId, expanded: boolean) => unknown;
  selection: ClipTreeEntry[];
  setSelection: (entries: ClipTreeEntry[]) => void;
  onContextMenu?: (event: MouseEvent) => void;
  onFolderContextMenu?: (folder: FolderId, event: MouseEvent) => void;
  onClipContextMenu?: (clip: ClipId, event: MouseEvent) => void;
  // Given only while clips may be played.
  onClipPlay?: (clip: ClipId) => void;
  clipPlayBlocked?: (clip: ClipId) => string | undefined;
  clipInstanceCount?: (clip: ClipId) => number | undefined;
  clipStreamHealth?: (clip: ClipId) => ClipStreamHealth;
  entryProblems?: (entry: ClipTreeEntry) => Problems;
  onOpenProblems?: () => void;
  dropController?: (api: ClipTreeDropApi | undefined) => void;
}

// Edits run after the gesture that asked for them; a refusal is only logged.
function quietly(what: string, edit: () => unknown): void {
  try {
    const result = edit();
    if (result instanceof Promise) result.catch((error: unknown) => console.error(`Could not ${what}:`, error));
  } catch (error) {
    console.error(`Could not ${what}:`, error);
  }
}

export function ClipDragGhost(props: { point: DragPoint; kind: string | undefined; label: string }) {
  return (
    <Portal mount={document.body}>
      <div
        class="clip-drag-ghost"
        style={{ left: `${props.point.clientX + 10}px`, top: `${props.point.clientY + 10}px` }}
      >
        <span class="clip-drag-ghost-icon">{clipIcon(props.kind)}</span>
        {props.label}
      </div>
    </Portal>
  );
}

export function ClipTreeView(props: ClipTreeViewProps) {
  const startDrag = useDragSource();
  const [ghost, setGhost] = createSignal<{ point: DragPoint; clip: ClipId }>();
  const tree = () => ({ folders: props.folders, topLevel: props.topLevel });
  // Rows whose part of the tree did not change stay mounted across document updates.
  let nodes = new Map<string, TreeNode>();
  const roots = createMemo(() => {
    const made = new Map<string, TreeNode>();
    const built = treeNodes(tree(), nodes, made);
    nodes = made;
    return built;
  });

  const selectionKeys = createMemo(() => props.selection.map(entryKey));
  const folderName = (folder: FolderId) => props.folders[folder]?.name ?? "";

  function icon(key: string): JSX.Element | undefined {
    const entry = parseEntryKey(key);
    return entry.type === "folder" ? iconMask(FolderIcon) : clipIconMask(props.clipKind(entry.id));
  }

  function onDrop(dragged: string[], target: string, position: "before" | "after" | "inside"): void {
    const entries = dragged.map(parseEntryKey);
    const destination = moveDestination(tree(), entries, parseEntryKey(target), position);
    if (!destination) return;
    quietly("move entries", () => props.moveEntries(entries, destination.parent, destination.index));
  }

  function dragOut(dragged: string[], event: PointerEvent): DragOutController | undefined {
    const [only] = dragged;
    if (dragged.length !== 1 || only === undefined) return undefined;
    const entry = parseEntryKey(only);
    if (entry.type !== "clip" || props.clipKind(entry.id) === undefined) return undefined;
    const clip = entry.id;
    const handle = startDrag({ kind: "clip", clip }, { clientX: event.clientX, clientY: event.clientY });
    return {
      move(point, insideTree) {
        setGhost(insideTree ? undefined : { point: { clientX: point.clientX, clientY: point.clientY }, clip });
        handle.over(point);
      },
      drop(dropped) {
        setGhost(undefined);
        handle.drop({ clientX: dropped.clientX, clientY: dropped.clientY });
      },
      cancel() {
        setGhost(undefined);
        handle.cancel();
      },
    };
  }

  function dropApi(api: TreeDropApi): ClipTreeDropApi {
    return {
      previewAt: (point) => api.preview(point ? api.locate(point.clientX, point.clientY) : undefined),
      insertionAt(point) {
        const target = api.locate(point.clientX, point.clientY);
        const destination: MoveDestination | undefined = target
          ? dropDestination(tree(), parseEntryKey(target.id), target.position)
          : undefined;
        return destination ?? { parent: null, index: null };
      },
    };
  }

  const hasTrailing = () =>
    props.onClipPlay !== undefined || props.clipInstanceCount !== undefined || props.entryProblems !== undefined;

  function trailing(key: string): JSX.Element {
    const entry = parseEntryKey(key);
    const clip = entry.type === "clip" ? entry.id : undefined;
    return (
      <>
        <Show when={props.entryProblems}>
          {(problems) => (
            <DiagnosticMarker
              problems={problems()(entry).messages}
              severity={problems()(entry).severity}
              onOpenProblems={() => props.onOpenProblems?.()}
            />
          )}
        </Show>
        <Show when={clip !== undefined && props.clipStreamHealth}>
          {(health) => <StreamHealthMarker active={health()(clip!).active} health={health()(clip!).health} />}
        </Show>
        <Show when={clip !== undefined && props.clipInstanceCount}>
          {(count) => <InstanceBadge count={count()(clip!)} />}
        </Show>
        <Show when={clip !== undefined && props.onClipPlay}>
          {(play) => <ClipPlayButton blocked={props.clipPlayBlocked?.(clip!)} onPlay={() => play()(clip!)} />}
        </Show>
      </>
    );
  }

  // Without row menus of the owner's, a row's context menu is the background's.
  function onRowContextMenu(key: string, event: MouseEvent): void {
    if (!props.onClipContextMenu && !props.onFolderContextMenu) {
      props.onContextMenu?.(event);
      return;
    }
    event.preventDefault();
    const entry = parseEntryKey(key);
    if (!props.selection.some((selected) => entryKey(selected) === key)) props.setSelection([entry]);
    if (entry.type === "clip") props.onClipContextMenu?.(entry.id, event);
    else props.onFolderContextMenu?.(entry.id, event);
  }

  const ghostKind = () => {
    const shown = ghost();
    return shown ? props.clipKind(shown.clip) : undefined;
  };

  return (
    <>
      <Tree
        roots={roots()}
        label={(key) => {
          const entry = parseEntryKey(key);
          return entry.type === "clip" ? props.clipName(entry.id) : folderName(entry.id);
        }}
        icon={icon}
        tooltip={(key) => {
          const entry = parseEntryKey(key);
          return entry.type === "clip" ? props.clipDescription(entry.id) : undefined;
        }}
        selection={selectionKeys()}
        onSelect={(keys) => props.setSelection(keys.map(parseEntryKey))}
        expandOnClick={(key) => key.startsWith("folder:")}
        isExpanded={(key) => {
          const entry = parseEntryKey(key);
          return entry.type === "folder" && props.isFolderExpanded(entry.id);
        }}
        onExpandedChange={(key, expanded) => {
          const entry = parseEntryKey(key);
          if (entry.type !== "folder") return;
          quietly("store the folder's expansion", () => props.setFolderExpansion(entry.id, expanded));
        }}
        onRename={(key, text) => {
          const entry = parseEntryKey(key);
          if (entry.type === "clip") quietly("rename the clip", () => props.renameClip(entry.id, text));
          else quietly("rename the folder", () => props.renameFolder(entry.id, text));
        }}
        canRename={(key) => {
          const entry = parseEntryKey(key);
          return entry.type === "folder" || props.clipKind(entry.id) !== undefined;
        }}
        onContextMenu={(event) => props.onContextMenu?.(event)}
        onRowContextMenu={onRowContextMenu}
        onDrop={onDrop}
        canDropInto={(key) => key.startsWith("folder:")}
        dragOut={dragOut}
        dropController={(api) => props.dropController?.(api ? dropApi(api) : undefined)}
        trailing={(key) => (hasTrailing() ? trailing(key) : undefined)}
      />
      <Show when={ghost()}>
        {(shown) => <ClipDragGhost point={shown().point} kind={ghostKind()} label={props.clipName(shown().clip)} />}
      </Show>
    </>
  );
}
