// What the clip picker lists for a container: the clip tree with each clip's display name and whether it
// may be added, and the search over every clip of the tree. Pure.
import type { ClipId, ClipKind, ClipTreeEntry, FolderId } from "../../backend/protocol/values";
import { childrenOf } from "../../stores/document/entries";
import type { DocumentModel } from "../../stores/document/model";
import { clipName } from "../../vocabulary/labels";
import { compareInLocale } from "../../vocabulary/locale_order";
import { clipSearchScore } from "./clip_search";

export const searchLimit = 50;

export const selfTitle = "A clip can't contain itself";
export const containsTargetTitle = "This clip already contains the one you're adding to";

export interface PickerClip {
  type: "clip";
  clip: ClipId;
  kind: ClipKind | undefined;
  name: string;
  // Why the clip can't be added, or undefined when it can.
  refusal: string | undefined;
}

export interface PickerFolder {
  type: "folder";
  folder: FolderId;
  name: string;
  children: PickerRow[];
}

export type PickerRow = PickerClip | PickerFolder;

export interface PickerSearchResult extends PickerClip {
  // The names of its folders from the top, joined for the menu's detail; undefined at the top level.
  folders: string | undefined;
}

export function refusalFor(clip: ClipId, into: ClipId, containing: ReadonlySet<ClipId>): string | undefined {
  if (clip === into) return selfTitle;
  return containing.has(clip) ? containsTargetTitle : undefined;
}

// The rows under a folder (the top level for null), clips named as the tree names them: numbered among the
// unnamed siblings of their kind.
export function pickerRows(
  document: Pick<DocumentModel, "clips" | "folders" | "topLevel">,
  into: ClipId,
  containing: ReadonlySet<ClipId>,
  parent: FolderId | null = null,
  // Guards against a folder that holds itself somewhere below, which a broken tree could send.
  seen: ReadonlySet<FolderId> = new Set(),
): PickerRow[] {
  const children = childrenOf(document, parent);
  const kindOf = (entry: ClipTreeEntry) => (entry.type === "clip" ? document.clips[entry.id]?.kind : undefined);
  return children.flatMap((entry): PickerRow[] => {
    if (entry.type === "folder") {
      const folder = document.folders[entry.id];
      if (!folder || seen.has(entry.id)) return [];
      const inner = new Set(seen).add(entry.id);
      return [
        {
          type: "folder",
          folder: entry.id,
          name: folder.name,
          children: pickerRows(document, into, containing, entry.id, inner),
        },
      ];
    }
    const clip = document.clips[entry.id];
    const kind = clip?.kind;
    const sameKind = children.filter((other) => kind !== undefined && kindOf(other) === kind);
    const name = clip
      ? clipName(clip.name, clip.kind, {
          position: sameKind.findIndex((other) => other.id === entry.id),
          count: sameKind.length,
        })
      : "Unknown Clip";
    return [{ type: "clip", clip: entry.id, kind, name, refusal: refusalFor(entry.id, into, containing) }];
  });
}

function flatten(rows: readonly PickerRow[], folders: readonly string[], into: PickerSearchResult[]): void {
  for (const row of rows) {
    if (row.type === "folder") flatten(row.children, [...folders, row.name], into);
    else into.push({ ...row, folders: folders.length > 0 ? folders.join(" / ") : undefined });
  }
}

// The clips whose name matches the query, best first, ties by name, at most `searchLimit`.
export function searchPickerClips(rows: readonly PickerRow[], query: string): PickerSearchResult[] {
  const lowered = query.toLowerCase();
  const all: PickerSearchResult[] = [];
  flatten(rows, [], all);
  return all
    .map((clip) => ({ clip, score: clipSearchScore(clip.name.toLowerCase(), lowered) }))
    .filter((scored): scored is { clip: PickerSearchResult; score: number } => scored.score !== undefined)
    .sort((a, b) => b.score - a.score || compareInLocale(a.clip.name, b.clip.name))
    .slice(0, searchLimit)
    .map((scored) => scored.clip);
}
