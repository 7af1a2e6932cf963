// A timeline lane (or the filler below the lanes) as a drop target: a clip from the clip tree that the
// timeline may hold, or files holding audio, land at the grid step under the pointer, where a line shows
// them while they hover. UI thread only.
import type { ClipId, LaneId } from "../../backend/protocol/values";
import { type DropPoint, useDropTarget } from "../../project/drops/drop_context";
import { useDocument } from "../../stores/document/document_context";
import type { AddWhat } from "../containers/add_to_container";
import { createContainerFileDrop } from "../containers/container_drop";
import { containingClips } from "../containers/containing_clips";
import type { DropLine } from "./timeline_view_state";

export interface LaneDropOptions {
  timeline: ClipId;
  // null for the filler.
  lane: LaneId | null;
  // The beat a drop at the point lands on, given the lane element.
  beatAt(point: DropPoint, element: Element): number;
  setDropLine(line: DropLine | undefined): void;
  add(what: AddWhat, lane: LaneId | null, beat: number): Promise<void>;
}

// The drop has ended when the add runs, so a failure can only be logged.
export function addLogged(add: () => Promise<void>): void {
  const report = (error: unknown) => console.error("Could not place the clips on the timeline:", error);
  try {
    add().catch(report);
  } catch (error) {
    report(error);
  }
}

// `ref` goes on the lane element.
export function useLaneDrop(options: LaneDropOptions): (element: Element | undefined) => void {
  const document = useDocument();
  let element: Element | undefined;
  let clipAcceptable = false;

  const beatAt = (point: DropPoint) => (element ? options.beatAt(point, element) : 0);
  const show = (point: DropPoint | undefined) =>
    options.setDropLine(point ? { lane: options.lane, beat: beatAt(point) } : undefined);
  const place = (what: AddWhat, point: DropPoint) => {
    const beat = beatAt(point);
    addLogged(() => options.add(what, options.lane, beat));
  };

  const files = createContainerFileDrop(false, show, (point, paths) => place({ type: "audio", paths }, point));
  const register = useDropTarget({
    files: files.handlers,
    clip: {
      onEnter(payload) {
        clipAcceptable = !containingClips(document.document, options.timeline).has(payload.clip);
      },
      onHover(point) {
        show(clipAcceptable ? point : undefined);
      },
      onLeave: () => show(undefined),
      onDrop(point, payload) {
        show(undefined);
        if (clipAcceptable) place({ type: "existing", clip: payload.clip }, point);
      },
    },
  });
  return (target) => {
    element = target;
    register(target);
  };
}
