// The page of the clip tree's timing harness (run.mjs bundles it): mounting and scrolling a clip tree of 1,000
// clips in 50 expanded folders against the same 1,000 labels as plain rows of the same height in one <For>.
// Each measurement mounts into a fresh 600 px high scrolling box, reads the layout, then scrolls top to bottom
// in 100 steps with a layout read per step.
import { For } from "solid-js";
import { render } from "solid-js/web";
import type { ClipTreeEntry } from "../../src/backend/protocol/values";
import { DropContextProvider } from "../../src/project/drops/drop_context";
import { ClipTreeView } from "../../src/project/explorer/clip_tree_view";
import type { Folder } from "../../src/stores/document/model";
import "../../src/theme/theme.css";
import { installFakeBackend } from "../../tests/support/fake_backend";

installFakeBackend();

const folderCount = 50;
const clipsPerFolder = 20;
const folders: Record<string, Folder> = {};
const topLevel: ClipTreeEntry[] = [];
const names = new Map<string, string>();
const labels: string[] = [];
for (let f = 0; f < folderCount; f++) {
  const children: ClipTreeEntry[] = [];
  for (let c = 0; c < clipsPerFolder; c++) {
    const id = `clip-${f}-${c}`;
    names.set(id, `Clip ${f * clipsPerFolder + c}`);
    labels.push(`Clip ${f * clipsPerFolder + c}`);
    children.push({ type: "clip", id });
  }
  folders[`folder-${f}`] = { name: `Folder ${f}`, children };
  topLevel.push({ type: "folder", id: `folder-${f}` });
}

function ClipTree() {
  return (
    <DropContextProvider>
      <ClipTreeView
        folders={folders}
        topLevel={topLevel}
        clipName={(id) => names.get(id) ?? ""}
        clipKind={() => "notes"}
        clipDescription={() => ""}
        renameClip={() => {}}
        renameFolder={() => {}}
        moveEntries={() => {}}
        isFolderExpanded={() => true}
        setFolderExpansion={() => {}}
        selection={[]}
        setSelection={() => {}}
      />
    </DropContextProvider>
  );
}

function PlainRows() {
  return <For each={labels}>{(label) => <div style={{ height: "var(--row-height)" }}>{label}</div>}</For>;
}

export interface Timing {
  mountMs: number;
  scrollMs: number;
  rows: number;
}

function measure(view: () => ReturnType<typeof ClipTree>): Timing {
  const box = document.createElement("div");
  box.style.cssText = "position: fixed; left: 0; top: 0; width: 300px; height: 600px; overflow: auto";
  document.body.append(box);
  const mountStart = performance.now();
  const dispose = render(view, box);
  void box.scrollHeight;
  const mountMs = performance.now() - mountStart;
  const range = box.scrollHeight - box.clientHeight;
  const scrollStart = performance.now();
  for (let step = 1; step <= 100; step++) {
    box.scrollTop = (range * step) / 100;
    void box.firstElementChild?.getBoundingClientRect().top;
  }
  const scrollMs = performance.now() - scrollStart;
  const rows = box.querySelectorAll(".tree-row").length || box.childElementCount;
  dispose();
  box.remove();
  return { mountMs, scrollMs, rows };
}

const bench = { clipTree: () => measure(ClipTree), plainRows: () => measure(PlainRows) };

declare global {
  var __vessikBench: typeof bench;
}

globalThis.__vessikBench = bench;
