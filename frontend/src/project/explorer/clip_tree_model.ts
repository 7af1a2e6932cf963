// What the clip tree decides about the project's tree without the page: the rows it shows and where a drop on
// a row puts entries. Pure.
import type { ClipTreeEntry, FolderId } from "../../backend/protocol/values";
import type { TreeNode } from "../../controls/tree/tree_model";
import type { DropPosition } from "../../controls/tree/tree_model";
import { entryKey, locateEntry } from "../../stores/document/entries";
import type { ClipTreeModel } from "../../stores/document/model";

// A folder's node lists its children only when it has some; a folder the tree lacks has none.
export function treeNodes(tree: ClipTreeModel): TreeNode[] {
  const seen = new Set<FolderId>();
  const nodes = (entries: readonly ClipTreeEntry[]): TreeNode[] =>
    entries.map((entry) => {
      const key = entryKey(entry);
      if (entry.type === "clip") return { id: key };
      const children = tree.folders[entry.id]?.children ?? [];
      // A folder that holds itself somewhere below would recurse for ever; its second showing stays empty.
      if (children.length === 0 || seen.has(entry.id)) return { id: key };
      seen.add(entry.id);
      const node = { id: key, children: nodes(children) };
      seen.delete(entry.id);
      return node;
    });
  return nodes(tree.topLevel);
}

export interface MoveDestination {
  // null: the top level.
  parent: FolderId | null;
  // null: the end of the parent's list.
  index: number | null;
}

// Where entries dropped at `position` of the target row go; none when the target cannot take them.
export function dropDestination(
  tree: ClipTreeModel,
  target: ClipTreeEntry,
  position: DropPosition,
): MoveDestination | undefined {
  if (position === "inside") {
    return target.type === "folder" && Object.hasOwn(tree.folders, target.id)
      ? { parent: target.id, index: null }
      : undefined;
  }
  const placed = locateEntry(tree, target);
  if (!placed) return undefined;
  return { parent: placed.parent, index: position === "before" ? placed.index : placed.index + 1 };
}

// The folder and every folder above it, innermost first.
export function folderAncestry(tree: ClipTreeModel, folder: FolderId | null): FolderId[] {
  const chain: FolderId[] = [];
  for (let at = folder; at !== null && !chain.includes(at); ) {
    chain.push(at);
    at = locateEntry(tree, { type: "folder", id: at })?.parent ?? null;
  }
  return chain;
}

// The destination of a drop of rows: refused when a moved folder would end up in itself or its own contents.
export function moveDestination(
  tree: ClipTreeModel,
  moved: readonly ClipTreeEntry[],
  target: ClipTreeEntry,
  position: DropPosition,
): MoveDestination | undefined {
  const destination = dropDestination(tree, target, position);
  if (!destination) return undefined;
  const above = folderAncestry(tree, destination.parent);
  return moved.some((entry) => entry.type === "folder" && above.includes(entry.id)) ? undefined : destination;
}
