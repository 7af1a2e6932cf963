// What the explorer decides without the page: which entries are visible, which clip is current, the problems
// each entry shows, why a clip cannot play, and what a deletion takes with it and warns about. Pure.
import type { Diagnostic } from "../../backend/protocol/answers";
import type { ClipId, ClipTreeEntry, FolderId } from "../../backend/protocol/values";
import { entryKey, playsNotes } from "../../stores/document/entries";
import type { ClipTreeModel, DocumentModel } from "../../stores/document/model";
import { clipMessages, diagnosticsByClip, severityFold, type Problems } from "../../vocabulary/diagnostic_messages";
import { instanceClipId } from "../../vocabulary/input_paths";
import { clipNameInTree } from "../../vocabulary/labels";
import { loadFailureMessagesByClip, type LoadFailure } from "../../vocabulary/load_failures";
import type { ExplorerSelection } from "../selection_model";

// The keys of the top-level entries and, depth first, of the children of every expanded folder.
export function visibleEntryKeys(tree: ClipTreeModel, expanded: Readonly<Record<FolderId, true>>): Set<string> {
  const visible = new Set<string>();
  const walk = (entries: readonly ClipTreeEntry[]) => {
    for (const entry of entries) {
      const key = entryKey(entry);
      if (visible.has(key)) continue;
      visible.add(key);
      if (entry.type === "folder" && expanded[entry.id]) walk(tree.folders[entry.id]?.children ?? []);
    }
  };
  walk(tree.topLevel);
  return visible;
}

// Read through the property, which a store tracks (`Object.hasOwn` is not tracked).
function hasClip(document: DocumentModel, clip: ClipId): boolean {
  return document.clips[clip] !== undefined;
}

function isPresentClip(document: DocumentModel, entry: ClipTreeEntry): boolean {
  return entry.type === "clip" && hasClip(document, entry.id);
}

export function firstTopLevelClip(document: DocumentModel): ClipId | undefined {
  return document.topLevel.find((entry) => isPresentClip(document, entry))?.id;
}

// The first selected clip; else the previous current clip while it exists; else, with the project selected,
// the first top-level clip; else none.
export function currentClip(
  selection: ExplorerSelection,
  document: DocumentModel,
  previous: ClipId | null,
): ClipId | null {
  if (selection.type === "entries") {
    const selected = selection.entries.find((entry) => isPresentClip(document, entry));
    if (selected) return selected.id;
  }
  if (previous !== null && hasClip(document, previous)) return previous;
  if (selection.type === "project") return firstTopLevelClip(document) ?? null;
  return null;
}

export type EntryProblems = Problems;

const noProblems: EntryProblems = { messages: [], severity: "warning" };

// Each reachable entry's problems by key: a clip's diagnostics, then its load failures (which make it an
// error); a folder's, the distinct problems of everything inside it with the worst severity among them.
export function problemsByEntry(
  diagnostics: readonly Diagnostic[],
  loadFailures: readonly LoadFailure[],
  document: DocumentModel,
): Map<string, EntryProblems> {
  const byClip = diagnosticsByClip(diagnostics);
  const failed = loadFailureMessagesByClip(loadFailures, document);
  const found = new Map<string, EntryProblems>();
  const visit = (entry: ClipTreeEntry): EntryProblems => {
    const key = entryKey(entry);
    const known = found.get(key);
    if (known) return known;
    // Held while the folder's contents are visited, so a folder inside itself counts once.
    found.set(key, noProblems);
    let problems: EntryProblems;
    if (entry.type === "clip") {
      const clipDiagnostics = byClip.get(entry.id) ?? [];
      const failures = failed.get(entry.id) ?? [];
      problems = {
        messages: [...clipMessages(clipDiagnostics, document), ...failures],
        severity: failures.length > 0 ? "error" : severityFold(clipDiagnostics.map((d) => d.severity)),
      };
    } else {
      const inside = (document.folders[entry.id]?.children ?? []).map(visit);
      problems = {
        messages: [...new Set(inside.flatMap((child) => child.messages))],
        severity: severityFold(inside.map((child) => child.severity)),
      };
    }
    found.set(key, problems);
    return problems;
  };
  document.topLevel.forEach(visit);
  return found;
}

export function entryProblemsIn(problems: ReadonlyMap<string, EntryProblems>, entry: ClipTreeEntry): EntryProblems {
  return problems.get(entryKey(entry)) ?? noProblems;
}

export const missingClipBlocked = "This clip's data is missing from the project, so it can't play.";
export const notesOnlyBlocked = "This clip outputs only notes. Add an instrument to its mixer to play it.";

export function playBlocked(document: DocumentModel, clip: ClipId): string | undefined {
  const found = document.clips[clip];
  if (!found) return missingClipBlocked;
  return playsNotes(found) ? notesOnlyBlocked : undefined;
}

export interface DeleteImpact {
  // Every clip the deletion removes: the selected ones and everything inside the selected folders.
  deleted: ClipId[];
  // Deleted clips that were not selected themselves.
  contained: number;
  // Clips left behind that play a deleted clip.
  referencing: number;
}

export function deleteImpact(document: DocumentModel, entries: readonly ClipTreeEntry[]): DeleteImpact {
  const deleted = new Set<ClipId>();
  const selected = new Set<ClipId>();
  const seenFolders = new Set<FolderId>();
  const take = (entry: ClipTreeEntry) => {
    if (entry.type === "clip") {
      deleted.add(entry.id);
      return;
    }
    if (seenFolders.has(entry.id)) return;
    seenFolders.add(entry.id);
    for (const child of document.folders[entry.id]?.children ?? []) take(child);
  };
  for (const entry of entries) {
    if (entry.type === "clip") selected.add(entry.id);
    take(entry);
  }
  let referencing = 0;
  for (const [id, clip] of Object.entries(document.clips)) {
    if (deleted.has(id)) continue;
    const plays = Object.keys(clip.instances).some((instance) => {
      const played = instanceClipId(clip, instance);
      return played !== undefined && deleted.has(played) && hasClip(document, played);
    });
    if (plays) referencing += 1;
  }
  const contained = [...deleted].filter((clip) => !selected.has(clip)).length;
  return { deleted: [...deleted], contained, referencing };
}

// What a drop zone says while files that make audio clips are over it.
export function importLabel(count: number): string {
  return `Import ${count} audio clip${count === 1 ? "" : "s"}`;
}

export function countPhrase(count: number): string {
  return `${count} ${count === 1 ? "clip" : "clips"}`;
}

// What the confirmation says before the deletion, or nothing when it needs none.
export function deleteWarning(
  document: DocumentModel,
  entries: readonly ClipTreeEntry[],
  impact: DeleteImpact,
): string | undefined {
  const [only] = entries;
  if (entries.length === 1 && only?.type === "clip") {
    if (impact.referencing === 0) return undefined;
    const name = clipNameInTree(document, only.id);
    return `"${name}" is used by ${countPhrase(impact.referencing)}. Deleting it will create errors.`;
  }
  const parts: string[] = [];
  if (impact.contained > 0) {
    const folders = entries.filter((entry) => entry.type === "folder");
    const [folder] = folders;
    const subject =
      folders.length === 1 && folder
        ? `"${document.folders[folder.id]?.name ?? ""}" contains`
        : "The selected folders contain";
    parts.push(`${subject} ${countPhrase(impact.contained)}, which will be deleted too.`);
  }
  if (impact.referencing > 0) {
    const verb = impact.referencing === 1 ? "uses" : "use";
    const count = countPhrase(impact.referencing);
    parts.push(`${count} outside the deletion ${verb} the deleted clips. Deleting them will create errors.`);
  }
  return parts.length > 0 ? parts.join(" ") : undefined;
}

export function deleteTitle(entries: readonly ClipTreeEntry[]): string {
  if (entries.length > 1) return `Delete ${entries.length} items`;
  return entries[0]?.type === "folder" ? "Delete folder" : "Delete clip";
}
