// Container editors as drop targets: a clip dragged from the clip tree, or audio files from the system, lands
// on a whole area or at a place in a list, where an insert line shows it. A clip that would then contain
// itself is not taken; files are taken once the back end has said what they hold.
import { createSignal } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import type { Axis, Box } from "../../controls/list_reorder_model";
import { reorderTarget } from "../../controls/list_reorder_model";
import { resolvePaths, type ResolvedImport } from "../../project/drops/audio_import";
import { type DropPoint, useDropTarget } from "../../project/drops/drop_context";
import { createDroppedPathAcceptance } from "../../project/drops/file_drop_target";
import { useDocument } from "../../stores/document/document_context";
import { type AddWhat, containerFiles, reportSkipped } from "./add_to_container";
import { containingClips } from "./containing_clips";

type Resolve = (paths: readonly string[]) => Promise<ResolvedImport>;

// A container that holds one clip takes exactly one file, the others at least one; folders go in as nothing.
export function takesFiles(resolved: ResolvedImport, holdsOne: boolean): boolean {
  const count = resolved.items.filter((item) => "file" in item).length;
  return holdsOne ? count === 1 : count >= 1;
}

// The dropped-path rules of a container: `onDrop` hears the dropped paths when they are taken. What could not
// go in is reported when nothing could.
export function createContainerFileDrop(
  holdsOne: boolean,
  onPreview: ((point: DropPoint | undefined) => void) | undefined,
  onDrop: (point: DropPoint, paths: string[]) => void,
  resolve: Resolve = resolvePaths,
) {
  return createDroppedPathAcceptance(
    {
      ...(onPreview ? { onPreview } : {}),
      accepts: (resolved) => takesFiles(resolved, holdsOne),
      onDrop(point, resolution, paths) {
        resolution.then(
          (resolved) => {
            const found = containerFiles(resolved, paths);
            if (found.files.length === 0) reportSkipped(found.skipped);
            if (takesFiles(resolved, holdsOne)) onDrop(point, paths);
          },
          (error: unknown) => console.error("Could not read what the dropped files hold:", error),
        );
      },
    },
    resolve,
  );
}

// A failed add is only logged: the drop has already ended.
function logged(add: () => unknown): void {
  const report = (error: unknown) => console.error("Could not add to the clip:", error);
  try {
    const result = add();
    if (result instanceof Promise) result.catch(report);
  } catch (error) {
    report(error);
  }
}

// A whole area that takes what is dropped on it. `ref` goes on the area's element.
export function useContainerDrop(container: ClipId, holdsOne: boolean, onAdd: (what: AddWhat) => unknown) {
  const document = useDocument();
  const [clipReceiving, setClipReceiving] = createSignal(false);
  const acceptable = (clip: ClipId) => !containingClips(document.document, container).has(clip);
  const files = createContainerFileDrop(holdsOne, undefined, (_point, paths) =>
    logged(() => onAdd({ type: "audio", paths })),
  );
  const ref = useDropTarget({
    files: files.handlers,
    clip: {
      onEnter: (payload) => setClipReceiving(acceptable(payload.clip)),
      onLeave: () => setClipReceiving(false),
      onDrop(_point, payload) {
        setClipReceiving(false);
        if (acceptable(payload.clip)) logged(() => onAdd({ type: "existing", clip: payload.clip }));
      },
    },
  });
  return { ref, receiving: () => clipReceiving() || files.receiving() };
}

// Where in the list a drop at the point lands: the insertion index and its line; undefined beyond the items.
export function listDropTarget(items: readonly Box[], axis: Axis, point: DropPoint) {
  // No item is being moved: every gap, the ends included, is a place to insert.
  const target = reorderTarget(items, axis, { x: point.clientX, y: point.clientY }, Number.POSITIVE_INFINITY);
  return target && { index: target.to, line: target.line };
}

// A list that takes what is dropped between its items (elements marked `data-list-drop-item`). `ref` goes on
// the list's element; `line` is the insert line's box for `ListInsertLine`.
export function useListDrop(container: ClipId, axis: Axis, onAdd: (what: AddWhat, index: number) => unknown) {
  const document = useDocument();
  const [line, setLine] = createSignal<Box>();
  let element: Element | undefined;
  let clipAcceptable = false;

  const targetAt = (point: DropPoint) => {
    const items = element ? [...element.querySelectorAll("[data-list-drop-item]")] : [];
    return listDropTarget(
      items.map((item) => item.getBoundingClientRect()),
      axis,
      point,
    );
  };
  const files = createContainerFileDrop(
    false,
    (point) => setLine(point && targetAt(point)?.line),
    (point, paths) => {
      const index = targetAt(point)?.index;
      if (index !== undefined) logged(() => onAdd({ type: "audio", paths }, index));
    },
  );
  const register = useDropTarget({
    files: files.handlers,
    clip: {
      onEnter(payload) {
        clipAcceptable = !containingClips(document.document, container).has(payload.clip);
      },
      onHover(point) {
        setLine(clipAcceptable ? targetAt(point)?.line : undefined);
      },
      onLeave: () => setLine(undefined),
      onDrop(point, payload) {
        setLine(undefined);
        const index = clipAcceptable ? targetAt(point)?.index : undefined;
        if (index !== undefined) logged(() => onAdd({ type: "existing", clip: payload.clip }, index));
      },
    },
  });
  const ref = (target: Element | undefined) => {
    element = target;
    register(target);
  };
  return { ref, line };
}
