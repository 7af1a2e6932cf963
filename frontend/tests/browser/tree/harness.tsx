// What the tree and drop browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikTree`: a tree and nested drop targets to mount, and what they were asked to do.
import { createSignal, type JSX } from "solid-js";
import { render } from "solid-js/web";
import { Tree } from "../../../src/controls/tree/tree";
import type { TreeNode } from "../../../src/controls/tree/tree_model";
import type { ClipTreeEntry } from "../../../src/backend/protocol/values";
import { DropContextProvider, type DropTargetHandlers, useDropTarget } from "../../../src/project/drops/drop_context";
import { ClipTreeView } from "../../../src/project/explorer/clip_tree_view";
import { InstanceBadge } from "../../../src/project/explorer/instance_badge";

const record = {
  selections: [] as string[][],
  drops: [] as [string[], string, string][],
  renames: [] as [string, string][],
  // Keys that reached a listener on the window after the tree's.
  keys: [] as string[],
  targetCalls: [] as string[],
  // What the drag-out controller heard: "start alpha,beta", "move inside", "move outside", "drop", "cancel".
  dragOut: [] as string[],
  // What the clip tree asked to move, and what reached the clip target beside it.
  moves: [] as [ClipTreeEntry[], string | null, number | null][],
  clipDrops: [] as string[],
};

function mount(view: () => JSX.Element): void {
  const host = document.createElement("div");
  document.body.append(host);
  render(view, host);
}

// Rows "Folder" (with "Inner one" and "Inner two"), "Alpha", "Beta" and "Gamma" in a 300 px wide column at
// (20, 20). Rows may be dropped only into the folder.
const roots: TreeNode[] = [
  { id: "folder", children: [{ id: "inner1" }, { id: "inner2" }] },
  { id: "alpha" },
  { id: "beta" },
  { id: "gamma" },
];
const labels: Record<string, string> = {
  folder: "Folder",
  inner1: "Inner one",
  inner2: "Inner two",
  alpha: "Alpha",
  beta: "Beta",
  gamma: "Gamma",
};

function mountTree(selection: string[], expanded: string[]): void {
  window.addEventListener("keydown", (event) => record.keys.push(event.key));
  mount(() => {
    const [selected, setSelected] = createSignal(selection);
    return (
      <div style="position: fixed; left: 20px; top: 20px; width: 300px; height: 400px; z-index: 10">
        <Tree
          roots={roots}
          label={(id) => labels[id] ?? id}
          selection={selected()}
          onSelect={(ids) => {
            record.selections.push(ids);
            setSelected(ids);
          }}
          isExpanded={(id) => expanded.includes(id)}
          onExpandedChange={() => {}}
          canDropInto={(id) => id === "folder"}
          onDrop={(ids, target, position) => record.drops.push([ids, target, position])}
          onRename={(id, text) => record.renames.push([id, text])}
          dragOut={(ids) => {
            record.dragOut.push(`start ${ids.join(",")}`);
            return {
              move: (_, inside) => {
                const heard = `move ${inside ? "inside" : "outside"}`;
                if (record.dragOut.at(-1) !== heard) record.dragOut.push(heard);
              },
              drop: () => record.dragOut.push("drop"),
              cancel: () => record.dragOut.push("cancel"),
            };
          }}
        />
      </div>
    );
  });
}

// An outer target at (20, 20) of 400 × 400 px holding an inner one at (120, 120) of 100 × 100 px.
function mountDropTargets(): void {
  const handlers = (name: string): DropTargetHandlers => ({
    files: {
      onEnter: (payload) => record.targetCalls.push(`${name} enter ${payload.paths.join(",")}`),
      onHover: (point) => record.targetCalls.push(`${name} hover ${point.clientX},${point.clientY}`),
      onLeave: () => record.targetCalls.push(`${name} leave`),
      onDrop: (point, payload) =>
        record.targetCalls.push(`${name} drop ${payload.paths.join(",")} at ${point.clientX},${point.clientY}`),
    },
  });
  function Targets() {
    const outer = useDropTarget(handlers("outer"));
    const inner = useDropTarget(handlers("inner"));
    return (
      <div ref={outer} style="position: fixed; left: 20px; top: 20px; width: 400px; height: 400px; z-index: 10">
        <div ref={inner} style="position: absolute; left: 100px; top: 100px; width: 100px; height: 100px">
          <span>inner</span>
        </div>
      </div>
    );
  }
  mount(() => (
    <DropContextProvider>
      <Targets />
    </DropContextProvider>
  ));
}

// A clip tree at (20, 20), 300 px wide: "Drums" (open, holding "Kick"), "Bass", "Keys" and "Ghost" (a clip
// without data); beside it at (400, 20) a 200 × 200 px target that takes clips.
function mountClipTree(): void {
  const kinds: Record<string, string> = { kick: "notes", bass: "audio", keys: "notes" };
  const names: Record<string, string> = { kick: "Kick", bass: "Bass", keys: "Keys", ghost: "Ghost" };
  function ClipTarget() {
    const ref = useDropTarget({
      clip: { onDrop: (point, payload) => record.clipDrops.push(`${payload.clip} at ${point.clientX},${point.clientY}`) },
    });
    return <div ref={ref} class="clip-target" style="position: fixed; left: 400px; top: 20px; width: 200px; height: 200px" />;
  }
  mount(() => {
    const [selected, setSelected] = createSignal<ClipTreeEntry[]>([]);
    return (
      <DropContextProvider>
        <div style="position: fixed; left: 20px; top: 20px; width: 300px; height: 400px; z-index: 10">
          <ClipTreeView
            folders={{ drums: { name: "Drums", children: [{ type: "clip", id: "kick" }] } }}
            topLevel={[
              { type: "folder", id: "drums" },
              { type: "clip", id: "bass" },
              { type: "clip", id: "keys" },
              { type: "clip", id: "ghost" },
            ]}
            clipName={(id) => names[id] ?? id}
            clipKind={(id) => kinds[id]}
            clipDescription={() => ""}
            renameClip={() => {}}
            renameFolder={() => {}}
            moveEntries={(entries, parent, index) => record.moves.push([entries, parent, index])}
            isFolderExpanded={() => true}
            setFolderExpansion={() => {}}
            selection={selected()}
            setSelection={setSelected}
          />
        </div>
        <ClipTarget />
      </DropContextProvider>
    );
  });
}

// An instance badge at (20, 20) whose count `setBadgeCount` changes.
const [badgeCount, setBadgeCount] = createSignal<number | undefined>(undefined);
function mountBadge(): void {
  mount(() => (
    <div style="position: fixed; left: 20px; top: 20px; display: flex">
      <InstanceBadge count={badgeCount()} />
    </div>
  ));
}

const tree = { record, mountTree, mountDropTargets, mountClipTree, mountBadge, setBadgeCount };

declare global {
  var __vessikTree: typeof tree;
}

globalThis.__vessikTree = tree;
