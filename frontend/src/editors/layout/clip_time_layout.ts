// The reactive layouts of containers over the back end's clip timings and the document: each a memo that a
// thumbnail or editor reads, recomputed only when the timings, the document or its time placement change.
import {
  createComputed,
  createMemo,
  createSignal,
  getOwner,
  indexArray,
  onCleanup,
  untrack,
  type Accessor,
} from "solid-js";
import type { ClipTimings } from "../../backend/protocol/answers";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import { sameElements } from "../common/same_elements";
import {
  instanceReason,
  instanceTiming,
  knownValue,
  timedLaneOf,
  unknownReason,
  type TimedLane,
  type TimingRecord,
  type TimingWorld,
} from "./lane_extents";
import {
  laneLayout,
  stageLayout,
  type BodyEdges,
  type LaneLayout,
  type StagePlacement,
  type TimePlacement,
} from "./layouts";
import {
  keptLaneRows,
  keptLaneReach,
  untimedItemReason,
  type BeatRange,
  type ItemPlacement,
  type LaneRows,
  type LaneSources,
  type TimelineBox,
  type TimelineLane,
} from "./timeline_layout";
import type { TimePlacementValue } from "./time_placement";
import { axisConverter, axisDomainOf, renameExtent, type AxisDomain, type AxisRange, type OnAxis } from "./time_axis";

// What the layouts read; the document context is one.
export interface LayoutSource {
  readonly clipTimings: ClipTimings;
  readonly document: { readonly clips: Record<ClipId, Clip> };
}

function worldOf(source: LayoutSource): TimingWorld {
  return { timings: source.clipTimings, clips: source.document.clips };
}

function timingKeyOf(source: LayoutSource, clip: ClipId, context: TimePlacementValue | undefined) {
  const placement = context?.();
  return placement ? placement.timing : knownValue(source.clipTimings.clips[clip]);
}

function timingRecordOf(source: LayoutSource, clip: ClipId, context: TimePlacementValue | undefined) {
  const key = timingKeyOf(source, clip, context);
  return key === undefined ? undefined : source.clipTimings.timings[String(key)];
}

function untimedReasonOf(source: LayoutSource, clip: ClipId, context: TimePlacementValue | undefined): unknown {
  return context?.() ? undefined : unknownReason(source.clipTimings.clips[clip]);
}

export function createClipTiming(
  source: LayoutSource,
  clip: ClipId,
  context: TimePlacementValue | undefined,
): Accessor<TimingRecord | undefined> {
  return createMemo(() => timingRecordOf(source, clip, context));
}

export function createUntimedReason(
  source: LayoutSource,
  clip: ClipId,
  context: TimePlacementValue | undefined,
): Accessor<unknown> {
  return createMemo(() => untimedReasonOf(source, clip, context));
}

export function createChildTimings(
  source: LayoutSource,
  clip: ClipId,
  context?: TimePlacementValue,
): (instance: InstanceId) => TimePlacement | undefined {
  const record = createClipTiming(source, clip, context);
  return (instance) => {
    const timing = instanceTiming(record()?.instances[instance]);
    return timing ? { timing: timing.timing } : undefined;
  };
}

export interface InstanceTimings {
  // Per instance asked for, in order.
  lanes: (TimedLane | undefined)[];
  // The clip's own body length on the axis.
  ownBody: AxisRange | undefined;
  // Why the instance at that index has no timing.
  untimed: (index: number) => unknown;
}

export function createInstanceTimings(
  source: LayoutSource,
  clip: ClipId,
  instances: Accessor<readonly InstanceId[]>,
  context: TimePlacementValue | undefined,
): Accessor<InstanceTimings> {
  // One memo per container, as a thumbnail of every nested container makes one.
  return createMemo(() => {
    const ids = instances();
    const timing = timingRecordOf(source, clip, context);
    const clipReason = untimedReasonOf(source, clip, context);
    const untimed = (index: number) => {
      const instance = ids[index];
      return clipReason ?? (instance === undefined ? undefined : instanceReason(timing?.instances[instance]));
    };
    if (!timing) return { lanes: ids.map(() => undefined), ownBody: undefined, untimed };
    const onAxis = containerAxis(source, timing, ids, context?.()?.placed?.onAxis);
    const parent = source.document.clips[clip];
    const own = knownValue(timing.own);
    return {
      lanes: ids.map((instance) => timedLaneOf(worldOf(source), parent, timing, instance, onAxis)),
      ownBody: own ? onAxis(own.tail_start) : undefined,
      untimed,
    };
  });
}

// A container placed on its parent's axis converts as its parent told it; otherwise its children's extents
// choose the axis.
function containerAxis(
  source: LayoutSource,
  timing: TimingRecord,
  ids: readonly InstanceId[],
  placed: OnAxis | undefined,
): OnAxis {
  if (placed) return placed;
  const extents = ids.flatMap((instance) => {
    const known = instanceTiming(timing.instances[instance]);
    return known ? [renameExtent(known.extent, known.tempi)] : [];
  });
  return axisConverter(axisDomainOf(extents), source.clipTimings.tempi);
}

export interface LaneLayoutResult extends LaneLayout {
  untimed: (index: number) => unknown;
}

export function createLaneLayout(
  source: LayoutSource,
  clip: ClipId,
  instances: Accessor<readonly InstanceId[]>,
  context: TimePlacementValue | undefined,
): Accessor<LaneLayoutResult> {
  const timings = createInstanceTimings(source, clip, instances, context);
  return createMemo(() => {
    const { lanes, ownBody, untimed } = timings();
    return { ...laneLayout(lanes, ownBody, context?.()?.placed), untimed };
  });
}

export interface StageLayoutResult {
  // Nothing when a stage is untimed or the stages cannot be laid out.
  stages: StagePlacement[] | undefined;
  bodyEdges: BodyEdges | undefined;
  timed: (index: number) => boolean;
  untimed: (index: number) => unknown;
}

export function createStageLayout(
  source: LayoutSource,
  clip: ClipId,
  stages: Accessor<readonly InstanceId[]>,
  context: TimePlacementValue | undefined,
): Accessor<StageLayoutResult> {
  const timings = createInstanceTimings(source, clip, stages, context);
  return createMemo(() => {
    const { lanes, ownBody, untimed } = timings();
    const timed = (index: number) => lanes[index] !== undefined;
    const known = lanes.filter((lane): lane is TimedLane => lane !== undefined);
    const layout = known.length === lanes.length ? stageLayout(known, ownBody, context?.()?.placed) : undefined;
    return { stages: layout?.stages, bodyEdges: layout?.bodyEdges, timed, untimed };
  });
}

// What no item reaches: the range always spans 0.
const emptyRange: BeatRange = { start: 0, end: 0 };

function sameRange(a: BeatRange, b: BeatRange): boolean {
  return a.start === b.start && a.end === b.end;
}

export interface TimelineLayout {
  // Beats of the timeline's clock tempo; nothing while the clock is unknown, and then no item is timed.
  axis: Accessor<AxisDomain | undefined>;
  reached: Accessor<BeatRange>;
  laneRows: (lane: TimelineLane, shown: BeatRange) => LaneRows;
}

export function createTimelineLayout(
  source: LayoutSource,
  clip: ClipId,
  lanes: Accessor<readonly TimelineLane[]>,
  original: (instance: InstanceId) => InstanceId,
  context: TimePlacementValue | undefined,
): TimelineLayout {
  const record = createClipTiming(source, clip, context);
  const clipReason = createUntimedReason(source, clip, context);
  const axis = createMemo((): AxisDomain | undefined => {
    const clock = knownValue(record()?.clock);
    return clock === undefined ? undefined : { type: "beats", tempo: clock };
  });
  // Keyed by instance and independent of positions, so that moving an item keeps every item's conversion.
  const extents = createMemo(() => {
    const timing = record();
    const beats = axis();
    const byInstance = new Map<InstanceId, TimedLane>();
    if (!timing || !beats) return byInstance;
    const onAxis = axisConverter(beats, source.clipTimings.tempi);
    const parent = source.document.clips[clip];
    for (const instance of Object.keys(timing.instances)) {
      const lane = timedLaneOf(worldOf(source), parent, timing, instance, onAxis);
      if (lane) byInstance.set(instance, lane);
    }
    return byInstance;
  });
  // Each lane's reach is a signal written from a computation, compared before it notifies: Solid marks every
  // computation below a memo whose source changed before any equality check runs, so a memo over the items'
  // positions would have one item's move mark every lane's rows and every nested layout under them. A move
  // then re-reads its own lane alone, and `reached` is touched only when a lane's reach really changes.
  // By place rather than by lane object: a lane whose items changed is a new object in the same place, and
  // its computation then runs again instead of being made anew, measuring again only the items that moved.
  const laneReaches = createMemo(
    indexArray(lanes, (lane) => {
      const [reach, setReach] = createSignal<BeatRange>(emptyRange, { equals: sameRange });
      const reachOf = keptLaneReach(original);
      createComputed(() => setReach(reachOf(lane(), extents())));
      return reach;
    }),
    undefined,
    // The list of reaches is made anew whenever a lane changes; `reached` need not look again unless a lane
    // came or went.
    { equals: sameElements },
  );
  const reached = createMemo(
    () => {
      let start = emptyRange.start;
      let end = emptyRange.end;
      for (const reach of laneReaches()) {
        const range = reach();
        start = Math.min(start, range.start);
        end = Math.max(end, range.end);
      }
      return { start, end };
    },
    undefined,
    { equals: sameRange },
  );
  // What the lanes' boxes are worked out from, as one memo: each lane's rows read it, and the thumbnail lays
  // out every lane in one computation, which reads it again for each of them on every move.
  const sources = createMemo((): LaneSources => {
    const reason = clipReason();
    const timing = record();
    return { extents: extents(), reasonOf: (instance) => untimedItemReason(reason, timing, instance) };
  });
  // One kept `laneRows` per lane: a relayout mostly asks again for lanes of which one item moved, or none.
  const keptRows = new Map<string, KeptRows>();
  // Forgotten when their lane goes: the list of lane ids stays the same while items move, so a move does not
  // run the forgetting again.
  const laneIds = createMemo(() => lanes().map((lane) => lane.id), undefined, { equals: sameElements });
  createComputed(() => {
    const ids = new Set(laneIds());
    for (const id of keptRows.keys()) if (!ids.has(id)) keptRows.delete(id);
  });
  const laneRows = (lane: TimelineLane, shown: BeatRange): LaneRows => {
    const now = sources();
    let rows = keptRows.get(lane.id);
    if (!rows) keptRows.set(lane.id, (rows = keptLaneRows(original)));
    return rows(lane, shown, now);
  };
  return { axis, reached, laneRows };
}

type KeptRows = ReturnType<typeof keptLaneRows>;

export interface LaneItem {
  box: TimelineBox;
  placement: ItemPlacement;
}

export interface LaneItems {
  // The lane's instances in order: the same array while they stay the same, so that a list keyed by them
  // keeps every item's thumbnail when items move.
  ids: Accessor<readonly InstanceId[]>;
  // One item's box and placement, told to what reads it only when either of them changed: moving one item
  // then runs again what reads that item and its trimmed neighbours, not what reads each item of the lane.
  item: (instance: InstanceId) => Accessor<LaneItem | undefined>;
}

interface ItemCell {
  current: LaneItem | undefined;
  track: () => void;
  notify: () => void;
  // The pass of `rows` that last found the item, and how many readers hold the cell.
  pass: number;
  users: number;
}

// The items of one lane's rows, each told apart (`LaneRows` keeps every box and placement that stays the
// same). The cells are plain values under a signal each rather than memos over `rows`: a memo per item would
// run for every item of the lane whenever one moves.
export function createLaneItems(rows: Accessor<LaneRows>): LaneItems {
  const cells = new Map<InstanceId, ItemCell>();
  let pass = 0;
  // Kept lane rows keep their list of instances while it stays the same; rows from elsewhere are compared.
  const ids = createMemo((earlier: readonly InstanceId[]) => {
    const instances = rows().instances;
    return sameElements(instances, earlier) ? earlier : instances;
  }, []);
  const update = (cell: ItemCell, box: TimelineBox, placement: ItemPlacement) => {
    if (cell.current?.box !== box || cell.current.placement !== placement) {
      cell.current = { box, placement };
      cell.notify();
    }
  };
  let shown: LaneRows | undefined;
  createComputed(() => {
    const current = rows();
    const { boxes, placements } = current;
    const earlier = shown;
    shown = current;
    // The same instances in the same places, as while items are dragged: only the places whose box or
    // placement changed are looked at, and no item has left.
    if (earlier !== undefined && sameElements(current.instances, earlier.instances)) {
      for (let place = 0; place < boxes.length; place++) {
        const box = boxes[place]!;
        const placement = placements[place]!;
        if (box === earlier.boxes[place] && placement === earlier.placements[place]) continue;
        const cell = cells.get(box.instance);
        if (cell) update(cell, box, placement);
      }
      return;
    }
    pass += 1;
    let found = 0;
    for (let place = 0; place < boxes.length; place++) {
      const box = boxes[place]!;
      const cell = cells.get(box.instance);
      if (!cell) continue;
      found += 1;
      cell.pass = pass;
      update(cell, box, placements[place]!);
    }
    if (found === cells.size) return;
    for (const cell of cells.values()) {
      if (cell.pass !== pass && cell.current !== undefined) {
        cell.current = undefined;
        cell.notify();
      }
    }
  });
  const itemIn = (current: LaneRows, instance: InstanceId): LaneItem | undefined => {
    const place = current.boxes.findIndex((box) => box.instance === instance);
    return place < 0 ? undefined : { box: current.boxes[place]!, placement: current.placements[place]! };
  };
  const item = (instance: InstanceId): Accessor<LaneItem | undefined> => {
    let cell = cells.get(instance);
    if (!cell) {
      const [track, notify] = createSignal(undefined, { equals: false });
      const current = untrack(() => itemIn(rows(), instance));
      cell = { current, track, notify: () => notify(), pass, users: 0 };
      cells.set(instance, cell);
    }
    const held = cell;
    if (getOwner()) {
      held.users += 1;
      onCleanup(() => {
        held.users -= 1;
        if (held.users === 0 && cells.get(instance) === held) cells.delete(instance);
      });
    }
    return () => {
      held.track();
      return held.current;
    };
  };
  return { ids, item };
}

export function useClipTiming(clip: ClipId, context: TimePlacementValue | undefined) {
  return createClipTiming(useDocument(), clip, context);
}

export function useUntimedReason(clip: ClipId, context: TimePlacementValue | undefined) {
  return createUntimedReason(useDocument(), clip, context);
}

export function useChildTimings(clip: ClipId, context?: TimePlacementValue) {
  return createChildTimings(useDocument(), clip, context);
}

export function useInstanceTimings(
  clip: ClipId,
  instances: Accessor<readonly InstanceId[]>,
  context: TimePlacementValue | undefined,
) {
  return createInstanceTimings(useDocument(), clip, instances, context);
}

export function useLaneLayout(
  clip: ClipId,
  instances: Accessor<readonly InstanceId[]>,
  context: TimePlacementValue | undefined,
) {
  return createLaneLayout(useDocument(), clip, instances, context);
}

export function useStageLayout(
  clip: ClipId,
  stages: Accessor<readonly InstanceId[]>,
  context: TimePlacementValue | undefined,
) {
  return createStageLayout(useDocument(), clip, stages, context);
}

export function useTimelineLayout(
  clip: ClipId,
  lanes: Accessor<readonly TimelineLane[]>,
  original: (instance: InstanceId) => InstanceId,
  context: TimePlacementValue | undefined,
) {
  return createTimelineLayout(useDocument(), clip, lanes, original, context);
}
