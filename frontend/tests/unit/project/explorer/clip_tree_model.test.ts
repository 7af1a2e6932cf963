import { describe, expect, it } from "vitest";
import type { ClipTreeEntry } from "../../../../src/backend/protocol/values";
import type { DropPosition } from "../../../../src/controls/tree/tree_model";
import {
  dropDestination,
  folderAncestry,
  moveDestination,
  type MoveDestination,
  treeNodes,
} from "../../../../src/project/explorer/clip_tree_model";
import type { ClipTreeModel } from "../../../../src/stores/document/model";

const clip = (id: string): ClipTreeEntry => ({ type: "clip", id });
const folder = (id: string): ClipTreeEntry => ({ type: "folder", id });
const end = (parent: string): MoveDestination => ({ parent, index: null });

// Top level: drums (kick, fills (roll, crash)), bass, empty.
const tree: ClipTreeModel = {
  folders: {
    drums: { name: "Drums", children: [clip("kick"), folder("fills")] },
    fills: { name: "Fills", children: [clip("roll"), clip("crash")] },
    empty: { name: "Empty", children: [] },
  },
  topLevel: [folder("drums"), clip("bass"), folder("empty")],
};

describe("move destination", () => {
  type Row = [string, ClipTreeEntry[], ClipTreeEntry, DropPosition, MoveDestination | undefined];
  it.each<Row>([
    ["a clip into a folder goes to its end", [clip("bass")], folder("fills"), "inside", end("fills")],
    ["a clip before a top-level row", [clip("kick")], clip("bass"), "before", { parent: null, index: 1 }],
    ["a clip after a top-level row", [clip("kick")], clip("bass"), "after", { parent: null, index: 2 }],
    ["a clip before a row in a folder", [clip("bass")], clip("crash"), "before", { parent: "fills", index: 1 }],
    ["a clip after a row in a folder", [clip("bass")], clip("crash"), "after", { parent: "fills", index: 2 }],
    ["a folder next to a sibling folder", [folder("empty")], folder("drums"), "before", { parent: null, index: 0 }],
    ["a folder into another folder", [folder("fills")], folder("empty"), "inside", end("empty")],
    ["several rows, in the order given", [clip("roll"), clip("bass")], folder("empty"), "inside", end("empty")],
    ["nothing inside a clip row", [clip("kick")], clip("bass"), "inside", undefined],
    ["nothing inside a folder the tree lacks", [clip("kick")], folder("gone"), "inside", undefined],
    ["nothing next to an entry that is nowhere", [clip("kick")], clip("gone"), "after", undefined],
    ["a folder not into itself", [folder("drums")], folder("drums"), "inside", undefined],
    ["a folder not into its subfolder", [folder("drums")], folder("fills"), "inside", undefined],
    ["a folder not beside a row of its own contents", [folder("drums")], clip("kick"), "after", undefined],
    ["a folder not beside a row deeper inside it", [folder("drums")], clip("roll"), "before", undefined],
    ["a folder with others not into its contents", [clip("bass"), folder("drums")], clip("crash"), "before", undefined],
    ["a folder beside its sibling", [folder("fills")], clip("kick"), "before", { parent: "drums", index: 0 }],
  ])("%s", (_, moved, target, position, expected) => {
    expect(moveDestination(tree, moved, target, position)).toEqual(expected);
  });

  it("leaves the ancestor test out where files land", () => {
    expect(dropDestination(tree, clip("roll"), "after")).toEqual({ parent: "fills", index: 1 });
    expect(dropDestination(tree, folder("drums"), "inside")).toEqual({ parent: "drums", index: null });
  });

  it("walks up from a folder to the top level", () => {
    expect(folderAncestry(tree, "fills")).toEqual(["fills", "drums"]);
    expect(folderAncestry(tree, null)).toEqual([]);
  });
});

describe("tree nodes", () => {
  it("lists a folder's children only when it has some, keyed by entry", () => {
    expect(treeNodes(tree)).toEqual([
      {
        id: "folder:drums",
        children: [{ id: "clip:kick" }, { id: "folder:fills", children: [{ id: "clip:roll" }, { id: "clip:crash" }] }],
      },
      { id: "clip:bass" },
      { id: "folder:empty" },
    ]);
  });

  it("reuses the nodes of the parts that did not change", () => {
    const made = new Map();
    const [drums, bass] = treeNodes(tree, new Map(), made);
    const changed: ClipTreeModel = {
      folders: { ...tree.folders, fills: { name: "Fills", children: [clip("roll")] } },
      topLevel: [folder("drums"), clip("bass"), clip("new")],
    };
    const [drumsAfter, bassAfter, added] = treeNodes(changed, made);
    expect(bassAfter).toBe(bass);
    expect(drumsAfter).not.toBe(drums);
    expect(drumsAfter!.children![0]).toBe(drums!.children![0]);
    expect(added).toEqual({ id: "clip:new" });
    const again = new Map();
    const first = treeNodes(tree, new Map(), again);
    expect(treeNodes(tree, again)).toEqual(first);
    expect(treeNodes(tree, again)[0]).toBe(first[0]);
  });
});
