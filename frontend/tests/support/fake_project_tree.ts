// A project's tree kept by the fake back end for explorer tests: it applies the tree mutations the page sends
// (new clips and folders, removals, folder expansion) and answers each with the revision it emits in
// "document_changed" or "view_changed", as the back end would. Other edits are left to the test.
import type { ClipState, ClipTree, DocumentView } from "../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../src/backend/protocol/project_mutation";
import type { ClipTreeEntry, FolderId } from "../../src/backend/protocol/values";
import { clipState, documentChanged } from "./document_builder";
import { fakeProjectId, ok, type FakeBackend, type RequestHandler } from "./fake_backend";

export interface FakeProjectTree {
  readonly tree: ClipTree;
  readonly expanded: Set<FolderId>;
  // The mutations applied, as "document_insert_new_clip", in order.
  readonly applied: ProjectMutation[];
  // Sends a document change the page did not ask for (another window's edit, an undo), or that the test
  // answers itself; returns its revision.
  change(edit: (tree: ClipTree, clips: Record<string, ClipState | null>) => void): number;
  // Leaves expansions unanswered until `release` is called, one at a time in order.
  holdExpansions(): { release(): void; waiting(): number };
}

function childrenOf(tree: ClipTree, parent: FolderId | null): ClipTreeEntry[] {
  if (parent === null) return tree.top_level;
  const folder = tree.folders[parent];
  if (!folder) throw new Error(`the fake project has no folder ${parent}`);
  return folder.children;
}

function removeEntry(tree: ClipTree, entry: ClipTreeEntry): void {
  const lists = [tree.top_level, ...Object.values(tree.folders).map((folder) => folder.children)];
  for (const list of lists) {
    const index = list.findIndex((child) => child.type === entry.type && child.id === entry.id);
    if (index >= 0) list.splice(index, 1);
  }
}

export function followProjectTree(fake: FakeBackend, view: DocumentView, revision = 1): FakeProjectTree {
  const tree: ClipTree = structuredClone(view.tree);
  const expanded = new Set<FolderId>();
  const applied: ProjectMutation[] = [];
  let current = revision;
  let held: { resolve: () => void }[] | undefined;

  function emitDocument(clips: Record<string, ClipState | null>): number {
    current += 1;
    fake.emit("document_changed", documentChanged(current, { tree: structuredClone(tree), clips }));
    return current;
  }

  const handler =
    (apply: (mutation: ProjectMutation) => Record<string, ClipState | null>): RequestHandler =>
    (request) => {
      const mutation = (request as { mutation: ProjectMutation }).mutation;
      applied.push(mutation);
      return ok({ changed: true, revision: emitDocument(apply(mutation)) });
    };

  fake.onMutation(
    "project.document_insert_new_clip",
    handler((mutation) => {
      const { id, args, parent } = mutation as Extract<ProjectMutation, { action: "document_insert_new_clip" }>;
      childrenOf(tree, parent).push({ type: "clip", id });
      return { [id]: clipState({ clip: { kind: args.kind } }) };
    }),
  );
  fake.onMutation(
    "project.document_insert_folder",
    handler((mutation) => {
      const { id, name, parent } = mutation as Extract<ProjectMutation, { action: "document_insert_folder" }>;
      tree.folders[id] = { name, children: [] };
      childrenOf(tree, parent).push({ type: "folder", id });
      return {};
    }),
  );
  fake.onMutation(
    "project.document_remove_entries",
    handler((mutation) => {
      const { entries } = mutation as Extract<ProjectMutation, { action: "document_remove_entries" }>;
      const removed: Record<string, null> = {};
      for (const entry of entries) {
        removeEntry(tree, entry);
        if (entry.type === "clip") removed[entry.id] = null;
      }
      return removed;
    }),
  );
  fake.onMutation("project.set_folder_expansion", async (request) => {
    const mutation = (request as { mutation: ProjectMutation }).mutation as Extract<
      ProjectMutation,
      { action: "set_folder_expansion" }
    >;
    applied.push(mutation);
    if (held) await new Promise<void>((resolve) => held!.push({ resolve }));
    if (mutation.expanded) expanded.add(mutation.folder);
    else expanded.delete(mutation.folder);
    fake.emit("view_changed", {
      project: fakeProjectId,
      change: { type: "folder_expansion_changed", folder: mutation.folder, expanded: mutation.expanded },
    });
    return ok({ changed: true, revision: current });
  });

  return {
    tree,
    expanded,
    applied,
    change(edit) {
      const clips: Record<string, ClipState | null> = {};
      edit(tree, clips);
      return emitDocument(clips);
    },
    holdExpansions() {
      held = [];
      return {
        release: () => held?.shift()?.resolve(),
        waiting: () => held?.length ?? 0,
      };
    },
  };
}
