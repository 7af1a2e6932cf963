// The timeline editor's editing: gestures on the lanes container (item drags, marquee, double click, menus),
// the lane headers (reorder, menu, delete), select all and the removal keys, the body flags, and the
// "+ Add lane" button. Edits go through the timeline model; while a gesture moves it only holds values there.
// UI thread only.
import { type Accessor, createEffect, onCleanup, useContext } from "solid-js";
import type { ClipId, InstanceId, LaneId } from "../../backend/protocol/values";
import { MutationFailed } from "../../backend/client";
import { onSelectAll } from "../../app/clipboard_routing";
import { useListReorder } from "../../controls/list_reorder";
import { type MenuItemSpec, openPopupMenu } from "../../controls/popup_menu";
import { showMessage } from "../../platform/dialog";
import type { DropPoint } from "../../project/drops/drop_context";
import { useDocument } from "../../stores/document/document_context";
import { OpenClipContext } from "../../stores/document/open_contexts";
import { instanceClipId } from "../../vocabulary/input_paths";
import { laneName } from "../../vocabulary/labels";
import { openClipPicker } from "../containers/clip_picker";
import type { BeatViewport } from "../common/beat_viewport";
import { rectsOverlap, type Rect } from "../common/marquee_model";
import { marqueeSelect } from "../common/marquee_select";
import { DragPhase, type DragReport } from "../common/pointer_drag";
import { snapFloor, snapMagnetic } from "../common/snap_setting";
import type { useTimelineCore } from "../models/timeline_core";
import type { TimelineViewState } from "./timeline_view_state";
import { laneDeleteMessage } from "./timeline_editing_model";
import { dragCopyClass, startItemDrag } from "./timeline_item_drag";

const laneDragClass = "timeline-lane-drag";
const laneDragNoneClass = "timeline-lane-drag-none";

export interface TimelineEditingOptions {
  clip: ClipId;
  core: ReturnType<typeof useTimelineCore>;
  view: TimelineViewState;
  viewport: BeatViewport;
  lanesElement: () => HTMLElement | undefined;
  selected: Accessor<ReadonlySet<InstanceId>>;
  setSelected(ids: Set<InstanceId>): void;
}

const isLaneElement = (target: EventTarget | null): target is HTMLElement =>
  target instanceof HTMLElement && target.classList.contains("timeline-lane");

// The lane's own item, not one drawn inside a thumbnail.
const itemSelector = ".timeline-lane > .timeline-item";

const itemUnder = (target: EventTarget | null): InstanceId | undefined =>
  target instanceof Element ? target.closest<HTMLElement>(itemSelector)?.dataset["instance"] : undefined;

function logFailure(what: string): (error: unknown) => void {
  return (error) => {
    if (!(error instanceof MutationFailed)) console.error(`Could not ${what}:`, error);
  };
}

export function createTimelineEditing(options: TimelineEditingOptions) {
  const { clip, core, view, viewport } = options;
  const document = useDocument();
  const openClip = useContext(OpenClipContext);
  const actions = core.actions;
  const root = window.document.documentElement;
  let stopItemDrag: (() => void) | undefined;
  let stopMarquee: (() => void) | undefined;

  const laneIndex = (lane: LaneId) => core.lanes().findIndex((candidate) => candidate.id === lane);

  // The lane or the filler's lane: which lane it stands for (null for the filler).
  const laneOf = (element: HTMLElement): LaneId | null | undefined => {
    const row = element.closest(".timeline-lane-row");
    if (row?.classList.contains("timeline-lane-filler")) return null;
    const id = row?.getAttribute("data-lane");
    return id ?? undefined;
  };

  // The beat under a point of a lane element, on the grid step at or before it (Shift never counts here).
  function beatAt(point: DropPoint, element: Element): number {
    const x = point.clientX - element.getBoundingClientRect().left;
    return snapFloor(viewport.xToBeat(x), false);
  }

  function hits(rect: Rect): InstanceId[] {
    const container = options.lanesElement();
    if (!container) return [];
    const origin = container.getBoundingClientRect();
    const items = container.querySelectorAll<HTMLElement>(`:scope > .timeline-lane-row > ${itemSelector}`);
    return [...items].flatMap((item) => {
      const box = item.getBoundingClientRect();
      const relative = { x: box.left - origin.left, y: box.top - origin.top, width: box.width, height: box.height };
      const instance = item.dataset["instance"];
      return instance !== undefined && rectsOverlap(rect, relative) ? [instance] : [];
    });
  }

  function onLanesPointerDown(event: PointerEvent): void {
    const container = options.lanesElement();
    if (event.button !== 0 || !container) return;
    const instance = itemUnder(event.target);
    if (instance !== undefined) {
      stopItemDrag?.();
      stopItemDrag = startItemDrag(event, instance, {
        lanesElement: container,
        lanes: core.lanes(),
        selected: options.selected(),
        setSelected: options.setSelected,
        pixelsPerBeat: view.pixelsPerBeat,
        moveItems: actions.moveItems,
        copyItems: actions.copyItems,
      });
      return;
    }
    if (isLaneElement(event.target)) {
      stopMarquee?.();
      stopMarquee = marqueeSelect(event, container, {
        selected: options.selected,
        setSelected: options.setSelected,
        hits,
        show: view.setMarquee,
      });
    }
  }

  function onLanesDoubleClick(event: MouseEvent): void {
    const instance = itemUnder(event.target);
    const parent = document.document.clips[clip];
    if (instance === undefined || !parent) return;
    const played = instanceClipId(parent, core.original(instance));
    if (played !== undefined) openClip?.(played);
  }

  function presentSelection(): InstanceId[] {
    const instances = document.document.clips[clip]?.instances ?? {};
    return [...options.selected()].filter((instance) => Object.hasOwn(instances, instance));
  }

  function removeSelection(): Promise<void> {
    const present = presentSelection();
    if (present.length === 0) return Promise.resolve();
    const rest = new Set(options.selected());
    for (const instance of present) rest.delete(instance);
    options.setSelected(rest);
    return actions.removeItems(present);
  }

  function onLanesContextMenu(event: MouseEvent): void {
    const instance = itemUnder(event.target);
    if (instance !== undefined) {
      event.preventDefault();
      if (!options.selected().has(instance)) options.setSelected(new Set([instance]));
      openPopupMenu(event.clientX, event.clientY, [
        { type: "item", text: "Remove from Timeline", action: removeSelection },
      ]);
      return;
    }
    if (!isLaneElement(event.target)) return;
    const lane = laneOf(event.target);
    if (lane === undefined) return;
    event.preventDefault();
    const beat = beatAt(event, event.target);
    openClipPicker(event, {
      document: document.document,
      into: clip,
      holdsOne: false,
      add: (what) =>
        actions.add(what, lane, beat).catch((error: unknown) => {
          console.error("Could not place the clips on the timeline:", error);
        }),
    });
  }

  // Lanes.

  const reorder = useListReorder(options.lanesElement, "y", (from, to) => {
    const lane = core.lanes()[from];
    return lane && actions.moveLane(lane.id, to);
  });
  createEffect(() => {
    const dragging = reorder.dragging() !== undefined;
    const line = reorder.line() !== undefined;
    root.classList.toggle(laneDragClass, dragging && line);
    root.classList.toggle(laneDragNoneClass, dragging && !line);
  });

  const onInput = (target: EventTarget | null) => target instanceof HTMLInputElement;

  function onHeaderPointerDown(lane: LaneId, event: PointerEvent): void {
    if (onInput(event.target)) return;
    const index = laneIndex(lane);
    if (index >= 0) reorder.press(index, event);
  }

  async function deleteLane(lane: LaneId): Promise<void> {
    const index = laneIndex(lane);
    const shown = core.lanes()[index];
    if (!shown) return;
    if (shown.items.length > 0) {
      const answer = await showMessage(laneDeleteMessage(laneName(shown.name, index), shown.items.length), {
        title: "Delete lane",
        kind: "warning",
        buttons: "ok_cancel",
      });
      if (answer !== "ok") return;
    }
    await actions.removeLane(lane);
  }

  function headerMenu(lane: LaneId, index: number, count: number): MenuItemSpec[] {
    const items: MenuItemSpec[] = [];
    if (index > 0) items.push({ type: "item", text: "Move Up", action: () => actions.moveLane(lane, index - 1) });
    if (index < count - 1) {
      items.push({ type: "item", text: "Move Down", action: () => actions.moveLane(lane, index + 1) });
    }
    items.push(
      { type: "item", text: "Insert Lane Below", action: () => actions.insertLane(index + 1) },
      { type: "separator" },
      { type: "item", text: "Delete Lane", action: () => deleteLane(lane) },
    );
    return items;
  }

  function onHeaderContextMenu(lane: LaneId, event: MouseEvent): void {
    if (onInput(event.target)) return;
    const index = laneIndex(lane);
    if (index < 0) return;
    event.preventDefault();
    openPopupMenu(event.clientX, event.clientY, headerMenu(lane, index, core.lanes().length));
  }

  function renameLane(lane: LaneId, name: string): void {
    // A refused rename leaves the name the document has; nothing else to do here.
    void actions.renameLane(lane, name);
  }

  function addLane(): void {
    actions.insertLane(core.lanes().length).catch(logFailure("add a lane"));
  }

  // The body flags.

  function dragBodyStart(): (report: DragReport) => void {
    let from = 0;
    return (report) => {
      if (report.phase === DragPhase.Start) {
        from = core.bodyStart();
        return;
      }
      const pixelsPerBeat = view.pixelsPerBeat();
      // Before the first fit there is no axis to measure the drag on.
      if (!(pixelsPerBeat > 0)) return;
      const snapped = snapMagnetic(from + report.deltaX / pixelsPerBeat, report.event.shiftKey, pixelsPerBeat);
      const value = Math.min(snapped, core.bodyLength() ?? 0);
      if (report.phase !== DragPhase.End) {
        void actions.moveBodyStart(value, "move");
        return;
      }
      // Every item moves left by the value: the view moves with them, so the music stays where it was.
      if (value !== 0) viewport.shift(-value);
      actions.moveBodyStart(value, "commit").catch((error: unknown) => {
        if (value !== 0) viewport.shift(value);
        logFailure("move the body start")(error);
      });
    };
  }

  function dragBodyEnd(): (report: DragReport) => void {
    let from = 0;
    return (report) => {
      if (report.phase === DragPhase.Start) {
        from = core.bodyLength() ?? 0;
        return;
      }
      const pixelsPerBeat = view.pixelsPerBeat();
      if (!(pixelsPerBeat > 0)) return;
      const snapped = snapMagnetic(from + report.deltaX / pixelsPerBeat, report.event.shiftKey, pixelsPerBeat);
      const value = Math.max(snapped, core.bodyStart());
      const phase = report.phase === DragPhase.End ? "commit" : "move";
      actions.setBodyLength(value, phase).catch(logFailure("set the body length"));
    };
  }

  // Keys and select all.

  // From the editor's window key listener, while no text field has the focus: whether the key was taken.
  function handleKey(event: KeyboardEvent): boolean {
    if ((event.key !== "Backspace" && event.key !== "Delete") || options.selected().size === 0) return false;
    event.preventDefault();
    removeSelection().catch(logFailure("remove the items"));
    return true;
  }
  const stopSelectAll = onSelectAll(() =>
    options.setSelected(new Set(core.lanes().flatMap((lane) => lane.items.map((item) => item.instance)))),
  );

  onCleanup(() => {
    stopItemDrag?.();
    stopMarquee?.();
    stopItemDrag = undefined;
    stopMarquee = undefined;
    stopSelectAll();
    root.classList.remove(dragCopyClass, laneDragClass, laneDragNoneClass);
  });

  return {
    onLanesPointerDown,
    onLanesDoubleClick,
    onLanesContextMenu,
    onHeaderPointerDown,
    onHeaderContextMenu,
    renameLane,
    addLane,
    handleKey,
    beatAt,
    bodyStartDrag: dragBodyStart(),
    bodyEndDrag: dragBodyEnd(),
    insertLine: reorder.line,
    draggedLane: reorder.dragging,
  };
}
