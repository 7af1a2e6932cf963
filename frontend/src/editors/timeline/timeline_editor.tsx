// The timeline editor: a timeline clip's lanes with their items as thumbnails along a beat axis, under a ruler
// and the body's range with its two flags, with playheads and a filler row to add lanes from. It draws from
// the timeline model, whose lanes already carry what a gesture holds; the gestures themselves are the
// editing's (timeline_editing.ts). UI thread only.
import { type Accessor, createMemo, createSelector, For, onCleanup, onMount, Show, untrack } from "solid-js";
import { TbOutlineArrowsHorizontal, TbOutlineMinus, TbOutlinePlus } from "solid-icons/tb";
import type { ClipId, InstanceId, LaneId } from "../../backend/protocol/values";
import { isTextEntryFocused } from "../../app/clipboard_routing";
import { ListInsertLine } from "../../controls/list_insert_line";
import { EditableLabel } from "../../controls/tree/editable_label";
import { useDocument } from "../../stores/document/document_context";
import { useProcess } from "../../stores/process/process_context";
import { instanceClipId } from "../../vocabulary/input_paths";
import { laneName } from "../../vocabulary/labels";
import { beatTicks, beatTickStep, gridLines } from "../common/beat_grid_model";
import { BeatRuler } from "../common/beat_ruler";
import { BeatToolbar } from "../common/beat_toolbar";
import { beatViewport } from "../common/beat_viewport";
import type { BeatRange } from "../common/beat_viewport_model";
import { Marquee } from "../common/marquee";
import { PlaybackCursor } from "../common/playback_cursor";
import { RangeBoundaryFlag } from "../common/range_boundary_flag";
import { RangeLane } from "../common/range_lane";
import { useSmoothedPlayheads } from "../common/smoothed_playheads";
import { gridStep } from "../common/snap_setting";
import { createInitialZoom, zoomGestures, zoomHorizontally } from "../common/zoom";
import { zoomKeyStep } from "../common/zoom_model";
import { createLaneItems, useTimelineLayout, type TimelineLayout } from "../layout/clip_time_layout";
import type { Lane } from "../models/cores";
import { useTimelineCore } from "../models/timeline_core";
import { createTimelineEditing } from "./timeline_editing";
import { TimelineItem } from "./timeline_item";
import { TimelineLane } from "./timeline_lane";
import { useLaneDrop } from "./timeline_lane_drop";
import {
  edgeMargin,
  headerWidth,
  hintLane,
  outsideRegions,
  playheadXs,
  rangeHeight,
} from "./timeline_model";
import { createTimelineViewState, type DropLine } from "./timeline_view_state";
import "./timeline.css";

export interface TimelineEditorProps {
  clip: ClipId;
  selected: ReadonlySet<InstanceId>;
  onSelectedChange(ids: Set<InstanceId>): void;
}

export function TimelineEditor(props: TimelineEditorProps) {
  // The core editor shows a new editor for another clip, so the clip is read once.
  const clip = untrack(() => props.clip);
  const core = useTimelineCore(clip);
  return (
    <div class="timeline" style={{ "--header-w": `${headerWidth}px` }}>
      <Show when={core.timeline() !== undefined}>
        <TimelineView
          clip={clip}
          core={core}
          selected={() => props.selected}
          setSelected={(ids) => props.onSelectedChange(ids)}
        />
      </Show>
    </div>
  );
}


interface TimelineViewProps {
  clip: ClipId;
  core: ReturnType<typeof useTimelineCore>;
  selected: Accessor<ReadonlySet<InstanceId>>;
  setSelected(ids: Set<InstanceId>): void;
}

const px = (value: number) => `${value}px`;

function laneNameClass(name: string | null): string {
  return name ? "timeline-lane-name" : "timeline-lane-name timeline-lane-name-unnamed";
}

function sameRange(a: BeatRange, b: BeatRange): boolean {
  return a.start === b.start && a.end === b.end;
}

function TimelineView(props: TimelineViewProps) {
  const { core } = props;
  const document = useDocument();
  const process = useProcess();
  const view = createTimelineViewState();
  const layout = useTimelineLayout(props.clip, core.lanes, core.original, undefined);
  let scroll!: HTMLDivElement;
  let lanesElement: HTMLDivElement | undefined;

  const bodyStart = () => core.bodyStart();
  const bodyLength = () => core.bodyLength() ?? 0;
  const viewport = beatViewport({
    bodyEnd: bodyLength,
    reached: layout.reached,
    pixelsPerBeat: view.pixelsPerBeat,
    viewportWidth: view.visibleWidth,
    edgeMargin: () => edgeMargin,
    scrollElement: () => scroll,
  });
  createInitialZoom({
    viewportWidth: view.visibleWidth,
    start: viewport.start,
    end: viewport.end,
    setPixelsPerBeat: view.setPixelsPerBeat,
  });
  const fitted = () => view.pixelsPerBeat() > 0;
  const x = (beat: number) => viewport.beatToX(beat);
  const shownRange = createMemo(() => ({ start: viewport.start(), end: viewport.end() }), undefined, {
    equals: sameRange,
  });
  const editing = createTimelineEditing({
    clip: props.clip,
    core,
    view,
    viewport,
    lanesElement: () => lanesElement,
    selected: props.selected,
    setSelected: (ids) => props.setSelected(ids),
  });
  const laneDrop = (lane: LaneId | null) =>
    useLaneDrop({
      timeline: props.clip,
      lane,
      beatAt: editing.beatAt,
      setDropLine: view.setDropLine,
      add: core.actions.add,
    });

  function zoomX(factor: number, anchor: number): void {
    zoomHorizontally(
      {
        pixelsPerBeat: view.pixelsPerBeat,
        setPixelsPerBeat: view.setPixelsPerBeat,
        scrollElement: () => scroll,
        start: viewport.start,
        edgeMargin: () => edgeMargin,
      },
      factor,
      anchor,
      headerWidth,
    );
  }
  const middleX = () => headerWidth + view.visibleWidth() / 2;

  onMount(() => {
    const measure = () => view.setVisibleWidth(scroll.clientWidth - headerWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(scroll);
    // There is no vertical zoom: lanes keep their height.
    const detachZoom = zoomGestures(scroll, zoomX, () => {});
    const onWheel = (event: WheelEvent) => viewport.handleWheel(event);
    const onScroll = () => viewport.handleScroll();
    scroll.addEventListener("wheel", onWheel, { passive: false });
    scroll.addEventListener("scroll", onScroll);
    const onKey = (event: KeyboardEvent) => {
      if (isTextEntryFocused() || editing.handleKey(event)) return;
      const step = zoomKeyStep(event);
      // With Shift the keys ask for a vertical zoom, which the timeline lacks: they are left to the page.
      if (!step || step.vertical) return;
      event.preventDefault();
      zoomX(step.factor, middleX());
    };
    window.addEventListener("keydown", onKey);
    onCleanup(() => {
      observer.disconnect();
      detachZoom();
      scroll.removeEventListener("wheel", onWheel);
      scroll.removeEventListener("scroll", onScroll);
      window.removeEventListener("keydown", onKey);
    });
  });

  const ticks = createMemo(() => {
    const pixelsPerBeat = view.pixelsPerBeat();
    if (!(pixelsPerBeat > 0)) return [];
    const width = viewport.width();
    return beatTicks(viewport.start(), viewport.end(), beatTickStep(pixelsPerBeat), (beat) => {
      const at = x(beat);
      return at >= 0 && at <= width;
    });
  });
  const grid = createMemo(() => (fitted() ? gridLines(viewport.start(), viewport.end(), gridStep()) : []));
  const outside = createMemo(() => outsideRegions(bodyStart(), bodyLength(), x, viewport.width()));
  const hint = createMemo(() => hintLane(core.lanes()));
  const hintSpan = () => ({ left: x(bodyStart()), right: x(bodyLength()) });
  const dropX = (lane: LaneId | null) => {
    const drop = view.dropLine();
    return drop && drop.lane === lane ? x(drop.beat) : undefined;
  };

  // Lanes keyed by id, so that a reorder moves rows instead of rebuilding their items.
  const laneIds = createMemo(
    () => core.lanes().map((lane) => lane.id),
    [],
    { equals: (a, b) => a.length === b.length && a.every((id, index) => id === b[index]) },
  );
  const lanesById = createMemo(() => new Map(core.lanes().map((lane) => [lane.id, lane])));

  const isSelected = createSelector<ReadonlySet<InstanceId>, InstanceId>(props.selected, (id, set) => set.has(id));
  const playing = (instance: InstanceId, original: InstanceId) => {
    const parent = document.document.clips[props.clip];
    const played = parent ? instanceClipId(parent, original) : undefined;
    return played !== undefined && process.selectors.playing(played, [instance]);
  };

  const smoothed = useSmoothedPlayheads(
    () => process.selectors.timelinePlayheads(props.clip),
    () => ({ start: layout.reached().start, end: Infinity }),
  );
  const playheads = createMemo(() => playheadXs(smoothed(), x, viewport.width()));

  return (
    <>
      <div class="timeline-toolbar">
        <BeatToolbar />
        <div class="timeline-toolbar-zoom">
          <span class="beat-toolbar-label" title="Horizontal zoom">
            <TbOutlineArrowsHorizontal size={14} />
          </span>
          <div class="beat-segmented">
            <button type="button" aria-label="Zoom out" onClick={() => zoomX(0.8, middleX())}>
              <TbOutlineMinus size={14} />
            </button>
            <button type="button" aria-label="Zoom in" onClick={() => zoomX(1.25, middleX())}>
              <TbOutlinePlus size={14} />
            </button>
          </div>
        </div>
      </div>
      <div class="timeline-frame">
        <div class="timeline-scroll" ref={scroll}>
          <div class="timeline-content" style={{ width: px(headerWidth + viewport.width()) }}>
            <div class="timeline-ruler-row">
              <div class="timeline-corner" />
              <div class="timeline-ruler" style={{ width: px(viewport.width()) }}>
                <BeatRuler ticks={ticks()} beatToX={x} />
                <PlaybackCursor cursors={playheads()} head={true} class="timeline-playhead" />
              </div>
            </div>
            <div class="timeline-range-row">
              <div class="timeline-corner" />
              <div class="timeline-range" style={{ width: px(viewport.width()) }}>
                <RangeLane
                  left={0}
                  top={0}
                  width={viewport.width()}
                  height={rangeHeight}
                  activeStart={x(bodyStart())}
                  activeEnd={x(bodyLength())}
                />
                <RangeBoundaryFlag
                  x={x(bodyStart())}
                  side="left"
                  glyph="/"
                  lineTop={0}
                  top={0}
                  height={rangeHeight}
                  onDrag={editing.bodyStartDrag}
                />
                <RangeBoundaryFlag
                  x={x(bodyLength())}
                  side="right"
                  glyph="\"
                  lineTop={0}
                  top={0}
                  height={rangeHeight}
                  onDrag={editing.bodyEndDrag}
                />
                <PlaybackCursor cursors={playheads()} head={false} class="timeline-playhead" />
              </div>
            </div>
            <div
              class="timeline-lanes"
              ref={lanesElement}
              onPointerDown={editing.onLanesPointerDown}
              onDblClick={editing.onLanesDoubleClick}
              onContextMenu={editing.onLanesContextMenu}
            >
              <For each={laneIds()}>
                {(id, index) => {
                  const drop = laneDrop(id);
                  return (
                    <Show when={lanesById().get(id)}>
                      {(lane) => (
                        <div class="timeline-lane-row" data-lane={id}>
                          <div
                            class="timeline-lane-header"
                            classList={{ "timeline-lane-header-dragging": editing.draggedLane() === index() }}
                            data-list-drop-item
                            onPointerDown={(event) => editing.onHeaderPointerDown(id, event)}
                            onContextMenu={(event) => editing.onHeaderContextMenu(id, event)}
                          >
                            <EditableLabel
                              class={laneNameClass(lane().name)}
                              text={laneName(lane().name, index())}
                              onChange={(name) => editing.renameLane(id, name)}
                            />
                          </div>
                          <TimelineLane
                            ref={drop}
                            width={viewport.width()}
                            outside={outside()}
                            grid={grid()}
                            beatToX={x}
                            hint={hint() === index() ? hintSpan() : undefined}
                            dropX={dropX(id)}
                          >
                            <Show when={fitted()}>
                              <LaneItems
                                clip={props.clip}
                                lane={lane}
                                range={shownRange}
                                layout={layout}
                                original={core.original}
                                beatToX={x}
                                selected={isSelected}
                                playing={playing}
                              />
                            </Show>
                          </TimelineLane>
                        </div>
                      )}
                    </Show>
                  );
                }}
              </For>
              <div class="timeline-lane-row timeline-lane-filler">
                <div class="timeline-lane-header timeline-lane-header-filler">
                  <button type="button" class="timeline-add-lane" onClick={() => editing.addLane()}>
                    + Add lane
                  </button>
                </div>
                <TimelineLane
                  ref={laneDrop(null)}
                  width={viewport.width()}
                  outside={outside()}
                  grid={grid()}
                  beatToX={x}
                  dropX={dropX(null)}
                />
              </div>
              <Show when={fitted()}>
                <BoundaryLines at={[x(bodyStart()), x(bodyLength())]} />
              </Show>
              <PlaybackCursor cursors={playheads()} head={false} class="timeline-playhead" offset={headerWidth} />
              <Marquee rect={view.marquee()} class="timeline-marquee" />
              <ListInsertLine box={editing.insertLine()} />
            </div>
          </div>
        </div>
      </div>
    </>
  );
}

function BoundaryLines(props: { at: readonly number[] }) {
  return (
    <For each={props.at}>
      {(at) => <div class="timeline-boundary-line" style={{ left: px(headerWidth + at) }} />}
    </For>
  );
}

interface LaneItemsProps {
  clip: ClipId;
  lane: Accessor<Lane>;
  range: Accessor<BeatRange>;
  layout: TimelineLayout;
  original(instance: InstanceId): InstanceId;
  beatToX(beat: number): number;
  selected(instance: InstanceId): boolean;
  playing(instance: InstanceId, original: InstanceId): boolean;
}

// A lane's items keyed by instance, so that moving one keeps every thumbnail in place, and each reading its own
// item, so that moving one runs again only what shows it and its trimmed neighbours.
function LaneItems(props: LaneItemsProps) {
  const rows = createMemo(() => props.layout.laneRows(props.lane(), props.range()));
  const items = createLaneItems(rows);
  return (
    <For each={items.ids()}>
      {(id) => {
        const item = items.item(id);
        const original = () => props.original(id);
        return (
          <Show when={item()}>
            {(shown) => (
              <TimelineItem
                clip={props.clip}
                instance={id}
                original={original()}
                box={shown().box}
                placement={shown().placement}
                beatToX={props.beatToX}
                selected={props.selected(id)}
                playing={props.playing(id, original())}
              />
            )}
          </Show>
        );
      }}
    </For>
  );
}

