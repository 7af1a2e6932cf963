// What the tree and drop browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikTree`: a tree and nested drop targets to mount, and what they were asked to do.
import { createSignal, type JSX } from "solid-js";
import { render } from "solid-js/web";
import { Tree } from "../../../src/controls/tree/tree";
import type { TreeNode } from "../../../src/controls/tree/tree_model";
import { DropContextProvider, type DropTargetHandlers, useDropTarget } from "../../../src/project/drops/drop_context";

const record = {
  selections: [] as string[][],
  drops: [] as [string[], string, string][],
  renames: [] as [string, string][],
  // Keys that reached a listener on the window after the tree's.
  keys: [] as string[],
  targetCalls: [] as string[],
  // What the drag-out controller heard: "start alpha,beta", "move inside", "move outside", "drop", "cancel".
  dragOut: [] as string[],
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

const tree = { record, mountTree, mountDropTargets };

declare global {
  var __vessikTree: typeof tree;
}

globalThis.__vessikTree = tree;
