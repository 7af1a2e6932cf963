// Dragging a timeline's selected items, also across lanes: moved, or copied while Alt is held, held in the
// timeline model while the pointer moves and sent at the release. UI thread only.
import type { InstanceId, LaneId } from "../../backend/protocol/values";
import { MutationFailed } from "../../backend/client";
import { newInstanceId } from "../../stores/document/identifiers";
import type { EditPhase } from "../models/holds";
import type { ItemCopy, ItemMove } from "../models/timeline_core";
import type { Lane } from "../models/cores";
import { DragPhase, trackPointerDrag } from "../common/pointer_drag";
import { snapMagnetic } from "../common/snap_setting";
import {
  clampLaneShift,
  copiedItems,
  dragBase,
  type DragOffset,
  laneShiftBounds,
  laneUnderPointer,
  movedItems,
  passesItemThreshold,
  pressSelection,
} from "./timeline_editing_model";

export const dragCopyClass = "timeline-drag-copy";

export interface ItemDragOptions {
  // The lanes container: it takes the pointer, and its lane elements (the filler's last) say which lane
  // the pointer is over.
  lanesElement: HTMLElement;
  lanes: readonly Lane[];
  selected: ReadonlySet<InstanceId>;
  setSelected(ids: Set<InstanceId>): void;
  pixelsPerBeat(): number;
  moveItems(changes: readonly ItemMove[], phase: EditPhase): Promise<void>;
  copyItems(changes: readonly ItemCopy[], phase: EditPhase): Promise<void>;
}

function reportFailure(error: unknown): void {
  // A refused edit drops what the model held, so the items return to their stored places.
  if (!(error instanceof MutationFailed)) console.error("Could not move the timeline's items:", error);
}

// Starts from a primary-button press on the item `instance`; the function returned stops the drag without
// sending anything, releasing what it held.
export function startItemDrag(event: PointerEvent, instance: InstanceId, options: ItemDragOptions): () => void {
  const root = document.documentElement;
  const shiftAtPress = event.shiftKey;
  const wasSelected = options.selected.has(instance);
  const selection = pressSelection(options.selected, instance, shiftAtPress);
  options.setSelected(selection);

  const laneIds: LaneId[] = options.lanes.map((lane) => lane.id);
  const base = dragBase(options.lanes, selection);
  const grabbed = base.find((item) => item.instance === instance);
  const bounds = laneShiftBounds(base, laneIds.length);
  const copyIds = new Map(base.map((item) => [item.instance, newInstanceId()]));

  let moved = false;
  let ended = false;
  let deltaX = 0;
  let pointerY = event.clientY;
  let alt = event.altKey;
  let shift = event.shiftKey;
  let shown: DragOffset | undefined;
  let copying: boolean | undefined;

  // Where the pointer puts the group; over the filler or below the lanes, where it was last shown.
  function offset(): DragOffset | undefined {
    if (!grabbed) return undefined;
    const rows = [...options.lanesElement.querySelectorAll(":scope > .timeline-lane-row > .timeline-lane")];
    const target = laneUnderPointer(
      rows.map((row) => row.getBoundingClientRect().bottom),
      pointerY,
      laneIds.length,
    );
    if (target === undefined) return shown;
    const pixelsPerBeat = options.pixelsPerBeat();
    const position = grabbed.position + deltaX / pixelsPerBeat;
    return {
      laneShift: clampLaneShift(target - grabbed.lane, bounds),
      beats: snapMagnetic(position, shift, pixelsPerBeat) - grabbed.position,
    };
  }

  function apply(phase: "move" | "commit"): void {
    const at = offset();
    if (!at) return;
    shown = at;
    const moves = movedItems(base, laneIds, at);
    const copies = copiedItems(moves, copyIds);
    if (alt) {
      void options.moveItems(moves, "cancel");
      options.copyItems(copies, phase).catch(reportFailure);
    } else {
      void options.copyItems(copies, "cancel");
      options.moveItems(moves, phase).catch(reportFailure);
    }
    if (copying !== alt) {
      copying = alt;
      options.setSelected(new Set((alt ? copies : moves).map((item) => item.instance)));
    }
    root.classList.toggle(dragCopyClass, alt && phase === "move");
  }

  const onKey = (key: KeyboardEvent) => {
    if (key.repeat || (key.key !== "Alt" && key.key !== "Shift")) return;
    alt = key.altKey;
    shift = key.shiftKey;
    apply("move");
  };
  const listen = () => {
    window.addEventListener("keydown", onKey);
    window.addEventListener("keyup", onKey);
  };
  const unlisten = () => {
    window.removeEventListener("keydown", onKey);
    window.removeEventListener("keyup", onKey);
    root.classList.remove(dragCopyClass);
  };

  const stopTracking = trackPointerDrag(event, options.lanesElement, (report) => {
    if (report.phase === DragPhase.Start) return;
    const end = report.phase === DragPhase.End;
    if (end) ended = true;
    if (!moved && !passesItemThreshold(report.deltaX, report.deltaY)) {
      if (!end) return;
      if (shiftAtPress && wasSelected) {
        const next = new Set(selection);
        next.delete(instance);
        options.setSelected(next);
      }
      return;
    }
    if (!moved) {
      moved = true;
      listen();
    }
    deltaX = report.deltaX;
    pointerY = report.event.clientY;
    alt = report.event.altKey;
    shift = report.event.shiftKey;
    if (end) {
      apply("commit");
      unlisten();
    } else {
      apply("move");
    }
  });

  return () => {
    stopTracking();
    if (ended) return;
    unlisten();
    if (!moved) return;
    const still = movedItems(base, laneIds, { laneShift: 0, beats: 0 });
    void options.moveItems(still, "cancel");
    void options.copyItems(copiedItems(still, copyIds), "cancel");
  };
}
