// Audio files and folders made into clips: the back end says what each path holds, the front end creates
// folders and audio clips in one undoable step and reports what it had to leave out. Paths are never filtered
// by extension here; the back end decides what is audio.
import { sendQuery } from "../../backend/client";
import type { AudioFolder } from "../../backend/protocol/answers";
import type { ClipTreeEntry, FolderId, ProjectId } from "../../backend/protocol/values";
import { openDialog, showMessage } from "../../platform/dialog";
import { ensureProjectSaved } from "../../stores/document/project_save";
import type { TransactionBuilder } from "../../stores/document/transaction_builder";

export interface SkippedItem {
  path: string;
  reason: string;
}

export type ImportItem = { file: string } | { folder: AudioFolder; path: string };

export interface ResolvedImport {
  items: ImportItem[];
  skipped: SkippedItem[];
}

export interface ImportPlace {
  parent: FolderId | null;
  index: number | null;
}

const unreadableReason = "not an audio file Corvane can read";
const reportedSkips = 10;

// Asks the back end about each path in turn.
export async function resolvePaths(paths: readonly string[]): Promise<ResolvedImport> {
  const resolved: ResolvedImport = { items: [], skipped: [] };
  for (const path of paths) {
    const answer = await sendQuery({ scope: "asset", path, query: { action: "audio_import" } });
    if (answer.type !== "audio_import") throw new Error(`Unexpected response "${answer.type}"`);
    const found = answer.import;
    if (found.kind === "file") {
      resolved.items.push({ file: path });
    } else if (found.kind === "folder") {
      // An empty folder is left out without a word.
      if (found.folder.files.length > 0 || found.folder.folders.length > 0) {
        resolved.items.push({ folder: found.folder, path });
      }
      resolved.skipped.push(...found.skipped);
    } else {
      resolved.skipped.push({ path, reason: unreadableReason });
    }
  }
  return resolved;
}

function filesIn(folder: AudioFolder): number {
  return folder.files.length + folder.folders.reduce((count, inner) => count + filesIn(inner), 0);
}

// How many audio clips the import would make.
export function loadableCount(resolved: ResolvedImport): number {
  return resolved.items.reduce((count, item) => count + ("file" in item ? 1 : filesIn(item.folder)), 0);
}

// The system's open dialog over the back end's audio extensions; null when nothing was chosen.
export async function chooseAudioFiles(multiple: boolean): Promise<string[] | null> {
  const answer = await sendQuery({ scope: "audio_extensions" });
  if (answer.type !== "audio_extensions") throw new Error(`Unexpected response "${answer.type}"`);
  const paths = await openDialog({ multiple, filters: [{ name: "Audio", extensions: answer.extensions }] });
  return paths && paths.length > 0 ? paths : null;
}

export async function chooseFolder(): Promise<string | null> {
  const paths = await openDialog({ directory: true });
  return paths?.[0] ?? null;
}

// The text of the report of what was left out: the first ten, then how many more.
export function skippedReport(skipped: readonly SkippedItem[]): string {
  const lines = skipped.slice(0, reportedSkips).map((item) => `${item.path}: ${item.reason}`);
  if (skipped.length > reportedSkips) lines.push(`…and ${skipped.length - reportedSkips} more`);
  return `These weren't imported:\n\n${lines.join("\n")}`;
}

function audioClip(builder: TransactionBuilder, path: string, parent: FolderId | null, index: number | null) {
  const asset = builder.importAsset(path);
  return builder.insertNewClip({ kind: "audio", asset_id: asset }, parent, index);
}

// Subfolders first, then the folder's own files, each at the end of the new folder.
function importFolder(
  builder: TransactionBuilder,
  folder: AudioFolder,
  parent: FolderId | null,
  index: number | null,
): FolderId {
  const id = builder.insertFolder(folder.name, parent, index);
  for (const inner of folder.folders) importFolder(builder, inner, id, null);
  for (const file of folder.files) audioClip(builder, file, id, null);
  return id;
}

export interface AudioImporter {
  // The created entries, in order; none when the user would not give the project a folder.
  importResolved(resolved: ResolvedImport, place: ImportPlace): Promise<ClipTreeEntry[]>;
  importPaths(paths: readonly string[], parent: FolderId | null): Promise<ClipTreeEntry[]>;
}

export type Transaction = <T>(description: string, body: (builder: TransactionBuilder) => T | Promise<T>) => Promise<T>;

export function createAudioImporter(project: ProjectId, transaction: Transaction): AudioImporter {
  async function importResolved(resolved: ResolvedImport, place: ImportPlace): Promise<ClipTreeEntry[]> {
    // Imported files are copied into the project's folder, so it needs one first.
    if (resolved.items.length > 0 && !(await ensureProjectSaved(project))) return [];
    const entries =
      resolved.items.length === 0
        ? []
        : await transaction("Import Audio", (builder) =>
            resolved.items.map((item, k): ClipTreeEntry => {
              const index = place.index === null ? null : place.index + k;
              if ("file" in item) return { type: "clip", id: audioClip(builder, item.file, place.parent, index) };
              return { type: "folder", id: importFolder(builder, item.folder, place.parent, index) };
            }),
          );
    if (resolved.skipped.length > 0) {
      showMessage(skippedReport(resolved.skipped), { title: "Some items weren't imported", kind: "warning" }).catch(
        (error: unknown) => console.error("Could not report the items left out of an import:", error),
      );
    }
    return entries;
  }

  return {
    importResolved,
    async importPaths(paths, parent) {
      return importResolved(await resolvePaths(paths), { parent, index: null });
    },
  };
}

