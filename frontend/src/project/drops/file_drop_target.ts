// A view that takes files dragged in from the system: while they are over it, it knows how many audio clips
// they would make (and can preview where); on the drop it imports them where `placeAt` says.
import { createSignal } from "solid-js";
import type { ClipTreeEntry } from "../../backend/protocol/values";
import {
  type AudioImporter,
  type ImportPlace,
  loadableCount as countLoadable,
  type ResolvedImport,
  resolvePaths,
} from "./audio_import";
import { type DropPoint, type FilesPayload, useDropTarget } from "./drop_context";
import { useAudioImporter } from "./use_audio_importer";

export interface FileDropTargetOptions {
  onPreview?: (point: DropPoint | undefined) => void;
  placeAt: (point: DropPoint) => ImportPlace;
  onImported?: (entries: ClipTreeEntry[], place: ImportPlace) => void;
}

function samePaths(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((path, i) => path === b[i]);
}

// The target's logic over an importer and a way to resolve paths, apart from the drop context.
export function createFileDropHandlers(
  options: FileDropTargetOptions,
  importer: AudioImporter,
  resolve: (paths: readonly string[]) => Promise<ResolvedImport> = resolvePaths,
) {
  const [over, setOver] = createSignal(false);
  const [receiving, setReceiving] = createSignal(false);
  const [loadableCount, setLoadableCount] = createSignal(0);
  // The last payload resolved and its resolution: a drag that enters again (or drops) asks the back end once.
  let remembered: { payload: FilesPayload; resolution: Promise<ResolvedImport> } | undefined;
  let token = 0;
  let lastPoint: DropPoint | undefined;

  function resolutionOf(payload: FilesPayload): Promise<ResolvedImport> {
    if (remembered?.payload === payload) return remembered.resolution;
    const resolution = resolve(payload.paths);
    const entry = { payload, resolution };
    remembered = entry;
    resolution.catch(() => {
      if (remembered === entry) remembered = undefined;
    });
    return resolution;
  }

  function leave(): void {
    token += 1;
    setOver(false);
    setReceiving(false);
    options.onPreview?.(undefined);
  }

  const handlers = {
    onEnter(payload: FilesPayload) {
      const mine = ++token;
      lastPoint = undefined;
      setOver(true);
      resolutionOf(payload).then(
        (resolved) => {
          if (mine !== token) return;
          const count = countLoadable(resolved);
          setLoadableCount(count);
          setReceiving(count > 0);
          if (count > 0 && lastPoint) options.onPreview?.(lastPoint);
        },
        (error: unknown) => console.error("Could not read what the dragged files hold:", error),
      );
    },
    onHover(point: DropPoint) {
      lastPoint = point;
      if (receiving()) options.onPreview?.(point);
    },
    onLeave: leave,
    onDrop(point: DropPoint, payload: FilesPayload) {
      leave();
      const place = options.placeAt(point);
      const known = remembered;
      const resolution =
        known && samePaths(known.payload.paths, payload.paths) ? known.resolution : resolve(payload.paths);
      void (async () => {
        const entries = await importer.importResolved(await resolution, place);
        options.onImported?.(entries, place);
      })().catch((error: unknown) => console.error("Could not import the dropped files:", error));
    },
  };

  return { handlers, over, receiving, loadableCount };
}

// `ref` goes on the view's element.
export function useFileDropTarget(options: FileDropTargetOptions) {
  const target = createFileDropHandlers(options, useAudioImporter());
  const ref = useDropTarget({ files: target.handlers });
  return { ref, over: target.over, receiving: target.receiving, loadableCount: target.loadableCount };
}
