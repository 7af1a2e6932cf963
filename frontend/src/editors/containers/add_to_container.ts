// Adding clips to a container clip: what is missing is made first (a new clip of a kind, or audio clips for
// files), then the container places an instance of each clip and the instance's outputs are connected, all
// in one undo step.
import type { ClipId, ClipKind, InstanceId } from "../../backend/protocol/values";
import { showMessage } from "../../platform/dialog";
import { resolvePaths, type ResolvedImport, type SkippedItem, skippedReport } from "../../project/drops/audio_import";
import { useDocument } from "../../stores/document/document_context";
import { locateEntry } from "../../stores/document/entries";
import { ensureProjectSaved } from "../../stores/document/project_save";
import type { TransactionBuilder } from "../../stores/document/transaction_builder";

export type AddWhat =
  | { type: "existing"; clip: ClipId }
  | { type: "new"; kind: Exclude<ClipKind, "audio"> }
  | { type: "audio"; paths: string[] };

// Places an instance of the clip, the k-th of those added (from 0); returns the instance's identifier.
export type PlaceClip = (builder: TransactionBuilder, clip: ClipId, k: number) => InstanceId | undefined;

export const folderInClipReason = "a folder can't go into a clip; import it in the Explorer";

export interface ContainerFiles {
  files: string[];
  skipped: SkippedItem[];
}

// The files a container can take from resolved paths. Folders are left out and reported; what was skipped
// inside a folder is not reported again, but a path given that holds no audio is.
export function containerFiles(resolved: ResolvedImport, paths: readonly string[]): ContainerFiles {
  const given = new Set(paths);
  const files: string[] = [];
  const skipped: SkippedItem[] = [];
  for (const item of resolved.items) {
    if ("file" in item) files.push(item.file);
    else skipped.push({ path: item.path, reason: folderInClipReason });
  }
  skipped.push(...resolved.skipped.filter((item) => given.has(item.path)));
  return { files, skipped };
}

// Shown without waiting: the add goes on.
export function reportSkipped(skipped: readonly SkippedItem[]): void {
  if (skipped.length === 0) return;
  showMessage(skippedReport(skipped), { title: "Some items weren't imported", kind: "warning" }).catch(
    (error: unknown) => console.error("Could not report the items left out of an import:", error),
  );
}

export function useAddToContainer(container: ClipId) {
  const document = useDocument();

  return async function add(what: AddWhat, label: (count: number) => string, place: PlaceClip): Promise<void> {
    let files: string[] = [];
    if (what.type === "audio") {
      const found = containerFiles(await resolvePaths(what.paths), what.paths);
      reportSkipped(found.skipped);
      files = found.files;
      // Imported files are copied into the project's folder, so it needs one first.
      if (files.length === 0 || !(await ensureProjectSaved(document.project_id))) return;
    }
    const count = what.type === "audio" ? files.length : 1;

    await document.actions.transaction(label(count), (builder) => {
      // New clips go into the container's folder, right after it.
      const after = () => {
        const location = locateEntry(document.document, { type: "clip", id: container });
        if (!location) throw new Error(`Clip ${container} is not in the clip tree`);
        return location;
      };
      const madeClip = (id: ClipId | undefined): ClipId => {
        if (!id) throw new Error("The new clip has no id");
        return id;
      };
      let clips: ClipId[];
      if (what.type === "existing") {
        clips = [what.clip];
      } else if (what.type === "new") {
        const { parent, index } = after();
        clips = [madeClip(builder.insertNewClip({ kind: what.kind }, parent, index + 1))];
      } else {
        const { parent, index } = after();
        clips = files.map((file, k) => {
          const asset = builder.importAsset(file);
          return madeClip(builder.insertNewClip({ kind: "audio", asset_id: asset }, parent, index + 1 + k));
        });
      }
      clips.forEach((clip, k) => {
        const instance = place(builder, clip, k);
        if (!instance) throw new Error(`The container took no instance of clip ${clip}`);
        builder.connectInstanceOutputs(container, instance);
      });
    });
  };
}
