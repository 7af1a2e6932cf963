// What the clip tree decides about the project's tree without the page: the rows it shows and where a drop on
// a row puts entries. Pure.
import type { ClipTreeEntry, FolderId } from "../../backend/protocol/values";
import type { DropPosition, TreeNode } from "../../controls/tree/tree_model";
import { entryKey, locateEntry } from "../../stores/document/entries";
import type { ClipTreeModel } from "../../stores/document/model";

// A folder's node lists its children only when it has some; a folder the tree lacks has none. Nodes of
// `previous` (by key) are reused where nothing under them changed, so the tree keeps their rows; the nodes
// made are recorded in `made` for the next call.
export function treeNodes(
  tree: ClipTreeModel,
  previous: ReadonlyMap<string, TreeNode> = new Map(),
  made: Map<string, TreeNode> = new Map(),
): TreeNode[] {
  const open = new Set<FolderId>();
  const nodeOf = (entry: ClipTreeEntry): TreeNode => {
    const key = entryKey(entry);
    const before = previous.get(key);
    const entries = entry.type === "folder" && !open.has(entry.id) ? (tree.folders[entry.id]?.children ?? []) : [];
    let node: TreeNode;
    if (entries.length === 0) {
      node = before && !before.children ? before : { id: key };
    } else {
      // A folder that holds itself somewhere below would recurse for ever; its second showing stays empty.
      open.add(entry.id);
      const children = entries.map(nodeOf);
      open.delete(entry.id);
      const same =
        before?.children?.length === children.length && children.every((child, i) => before.children![i] === child);
      node = same ? before! : { id: key, children };
    }
    made.set(key, node);
    return node;
  };
  return tree.topLevel.map(nodeOf);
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
