// A view that takes files dragged in from the system: while they are over it, it knows whether it takes what
// they hold and how many audio clips they would make (and can preview where); on the drop it hands their
// resolution to its caller, and the explorer's target imports them where `placeAt` says.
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

export interface DroppedPathRules {
  onPreview?: (point: DropPoint | undefined) => void;
  // Whether the target takes what the paths hold; by default anything that would make an audio clip.
  accepts?: (resolved: ResolvedImport) => boolean;
  // The drop, with the dropped paths and their resolution; the caller decides what to make of it.
  onDrop: (point: DropPoint, resolution: Promise<ResolvedImport>, paths: string[]) => void;
}

// Whether dragged paths may land on a target: asks the back end what they hold once per list of paths, and
// ignores answers that arrive after the drag has moved on.
export function createDroppedPathAcceptance(
  rules: DroppedPathRules,
  resolve: (paths: readonly string[]) => Promise<ResolvedImport> = resolvePaths,
) {
  const accepts = rules.accepts ?? ((resolved: ResolvedImport) => countLoadable(resolved) > 0);
  const [over, setOver] = createSignal(false);
  const [receiving, setReceiving] = createSignal(false);
  const [loadableCount, setLoadableCount] = createSignal(0);
  // The last paths resolved and their resolution: a drag that enters again (or drops) asks the back end once.
  let remembered: { paths: readonly string[]; resolution: Promise<ResolvedImport> } | undefined;
  let token = 0;
  let lastPoint: DropPoint | undefined;

  function resolutionOf(paths: readonly string[]): Promise<ResolvedImport> {
    if (remembered && samePaths(remembered.paths, paths)) return remembered.resolution;
    const resolution = resolve(paths);
    const entry = { paths, resolution };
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
    rules.onPreview?.(undefined);
  }

  const handlers = {
    onEnter(payload: FilesPayload) {
      const mine = ++token;
      lastPoint = undefined;
      setOver(true);
      resolutionOf(payload.paths).then(
        (resolved) => {
          if (mine !== token) return;
          const taken = accepts(resolved);
          setLoadableCount(countLoadable(resolved));
          setReceiving(taken);
          if (taken && lastPoint) rules.onPreview?.(lastPoint);
        },
        (error: unknown) => console.error("Could not read what the dragged files hold:", error),
      );
    },
    onHover(point: DropPoint) {
      lastPoint = point;
      if (receiving()) rules.onPreview?.(point);
    },
    onLeave: leave,
    onDrop(point: DropPoint, payload: FilesPayload) {
      leave();
      const resolution = resolutionOf(payload.paths);
      remembered = undefined;
      rules.onDrop(point, resolution, payload.paths);
    },
  };

  return { handlers, over, receiving, loadableCount };
}

// The explorer's target: dropped files are imported where `placeAt` says.
export function createFileDropHandlers(
  options: FileDropTargetOptions,
  importer: AudioImporter,
  resolve: (paths: readonly string[]) => Promise<ResolvedImport> = resolvePaths,
) {
  return createDroppedPathAcceptance(
    {
      ...(options.onPreview ? { onPreview: options.onPreview } : {}),
      onDrop(point, resolution) {
        const place = options.placeAt(point);
        void (async () => {
          const entries = await importer.importResolved(await resolution, place);
          options.onImported?.(entries, place);
        })().catch((error: unknown) => console.error("Could not import the dropped files:", error));
      },
    },
    resolve,
  );
}

// `ref` goes on the view's element.
export function useFileDropTarget(options: FileDropTargetOptions) {
  const target = createFileDropHandlers(options, useAudioImporter());
  const ref = useDropTarget({ files: target.handlers });
  return { ref, over: target.over, receiving: target.receiving, loadableCount: target.loadableCount };
}
