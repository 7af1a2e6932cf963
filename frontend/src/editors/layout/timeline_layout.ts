// Timeline items on the timeline's beat axis: how far each reaches around its position, the range they all
// reach, and a lane's items as boxes packed into rows. Pure: no Solid, no DOM.
import type { InstanceId } from "../../backend/protocol/values";
import type { AxisExtent, TimedLane, TimingRecord } from "./lane_extents";
import { instanceReason, unknownReason } from "./lane_extents";
import { placeExtent, type LanePlacement } from "./layouts";
import { repackRows, type PackedItem, type PackItem, type RowPacker } from "./row_packing";

export interface TimelineItem {
  instance: InstanceId;
  // Beats.
  position: number;
}

export interface TimelineLane {
  id: string;
  items: readonly TimelineItem[];
}

// An item whose length can't be told is drawn this many beats long.
export const untimedItemBeats = 4;

export interface BeatRange {
  start: number;
  end: number;
}

// How far an item reaches before and after its position.
function reachBefore(extent: AxisExtent | undefined): number {
  return extent && Number.isFinite(extent.head.max) ? extent.head.max : 0;
}

function reachAfter(extent: AxisExtent | undefined): number {
  if (!extent) return untimedItemBeats;
  const tailStart = Number.isFinite(extent.tailStart.max) ? extent.tailStart.max : -Infinity;
  const tailEnd = Number.isFinite(extent.tailEnd.max) ? extent.tailEnd.max : -Infinity;
  const after = Math.max(tailStart, tailEnd);
  return after === -Infinity ? 0 : after;
}

export function reachedRange(
  lanes: readonly TimelineLane[],
  extentOf: (instance: InstanceId) => AxisExtent | undefined,
): BeatRange {
  let start = 0;
  let end = 0;
  for (const lane of lanes) {
    for (const item of lane.items) {
      const extent = extentOf(item.instance);
      start = Math.min(start, item.position - reachBefore(extent));
      end = Math.max(end, item.position + reachAfter(extent));
    }
  }
  return { start, end };
}

// `reachedRange` of one lane asked again and again: an item is measured again only when its instance or
// position changed, the extents changed (another `byInstance`) or it took another instance's extent, as
// `original` may answer otherwise now.
export function keptLaneReach(
  original: (instance: InstanceId) => InstanceId,
): (lane: TimelineLane, byInstance: ReadonlyMap<InstanceId, AxisExtent>) => BeatRange {
  let items: readonly TimelineItem[] = [];
  let extents: ReadonlyMap<InstanceId, AxisExtent> | undefined;
  let starts: number[] = [];
  let ends: number[] = [];
  let borrowed: boolean[] = [];
  return (lane, byInstance) => {
    const sameExtents = byInstance === extents;
    const next = lane.items;
    if (next.length !== items.length) {
      starts = new Array<number>(next.length);
      ends = new Array<number>(next.length);
      borrowed = new Array<boolean>(next.length);
    }
    let start = 0;
    let end = 0;
    for (let i = 0; i < next.length; i++) {
      const item = next[i]!;
      const before = items[i];
      if (
        !sameExtents ||
        before === undefined ||
        borrowed[i] !== false ||
        before.instance !== item.instance ||
        before.position !== item.position
      ) {
        const from = original(item.instance);
        const extent = byInstance.get(from);
        borrowed[i] = from !== item.instance;
        starts[i] = item.position - reachBefore(extent);
        ends[i] = item.position + reachAfter(extent);
      }
      if (starts[i]! < start) start = starts[i]!;
      if (ends[i]! > end) end = ends[i]!;
    }
    items = next;
    extents = byInstance;
    return { start, end };
  };
}

// Why an item has no extent: the timeline clip's own reason, else its clock's, else the instance's.
export function untimedItemReason(
  clipReason: unknown,
  record: TimingRecord | undefined,
  instance: InstanceId,
): unknown {
  return clipReason ?? unknownReason(record?.clock) ?? instanceReason(record?.instances[instance]);
}

export interface TimelineBox {
  instance: InstanceId;
  start: number;
  bodyEnd: number;
  // The whole drawn extent in beats.
  from: number;
  to: number;
  timed?: LanePlacement;
  because?: unknown;
}

export interface ItemPlacement {
  // What is shown of the box after its neighbours are trimmed away, in beats.
  from: number;
  to: number;
  row: number;
  rows: number;
}

export interface LaneRows {
  boxes: TimelineBox[];
  // Each box's placement, in the order of the boxes.
  placements: ItemPlacement[];
  // The boxes' instances in order: the earlier array while they stay the same in the same places, so that
  // what lists the items by instance can tell so without looking at each.
  instances: readonly InstanceId[];
  rows: number;
}

// An item's box on the shown range; `because` is the untimed item's reason.
function timelineBox(
  item: TimelineItem,
  shown: BeatRange,
  extent: TimedLane | undefined,
  because: unknown,
): TimelineBox {
  const position = item.position;
  if (!extent) {
    const end = position + untimedItemBeats;
    return { instance: item.instance, start: position, bodyEnd: end, from: position, to: end, because };
  }
  const length = shown.end - shown.start;
  const before = position - shown.start;
  const placement = placeExtent(extent, { before, after: length - before });
  const from = shown.start + placement.left * length;
  const to = from + placement.width * length;
  return {
    instance: item.instance,
    start: position,
    bodyEnd: position + Math.max(extent.tailStart.max, 0),
    from,
    to,
    timed: {
      placement,
      time: { timing: extent.timing, placed: { span: to - from, bodyStart: position - from, onAxis: extent.onAxis } },
    },
  };
}

// A box to pack, with its place among the lane's items.
interface LanePack extends PackItem<InstanceId> {
  place: number;
}

function packItemOf(box: TimelineBox, place: number): LanePack {
  return { id: box.instance, start: box.start, bodyEnd: box.bodyEnd, from: box.from, to: box.to, place };
}

function samePlacement(placement: ItemPlacement | undefined, packed: PackedItem<InstanceId>): boolean {
  return (
    placement !== undefined &&
    placement.from === packed.from &&
    placement.to === packed.to &&
    placement.row === packed.row &&
    placement.rows === packed.rows
  );
}

// The placements in the order of the items packed; one that comes out as `earlier` holds at its place is
// that object.
function placementsOf(
  packer: RowPacker<InstanceId>,
  earlier: (place: number) => ItemPlacement | undefined,
): ItemPlacement[] {
  const { sorted, packing } = packer;
  const placements = new Array<ItemPlacement>(sorted.length);
  for (let k = 0; k < sorted.length; k++) {
    const place = (sorted[k] as LanePack).place;
    const packed = packing.items[k]!;
    const before = earlier(place);
    placements[place] = samePlacement(before, packed)
      ? before!
      : { from: packed.from, to: packed.to, row: packed.row, rows: packed.rows };
  }
  return placements;
}

export function laneRows(
  lane: TimelineLane,
  shown: BeatRange,
  extentOf: (instance: InstanceId) => TimedLane | undefined,
  reasonOf: (instance: InstanceId) => unknown,
): LaneRows {
  const boxes = lane.items.map((item) => {
    const extent = extentOf(item.instance);
    return timelineBox(item, shown, extent, extent ? undefined : reasonOf(item.instance));
  });
  const packer = repackRows(undefined, boxes.map(packItemOf));
  return {
    boxes,
    placements: placementsOf(packer, () => undefined),
    instances: boxes.map((box) => box.instance),
    rows: packer.packing.rows,
  };
}

// What a lane's boxes are worked out from: each timed instance's extent, and why an instance has none. A
// new object whenever either may answer otherwise.
export interface LaneSources {
  extents: ReadonlyMap<InstanceId, TimedLane>;
  reasonOf: (instance: InstanceId) => unknown;
}

// `laneRows` for one lane asked again and again, with the same results, each item timed as its `original`:
// a box is worked out again only when its item's position or the shown range changed, or the sources changed
// and its extent or untimed reason with them, only the clusters around the changed boxes are packed again,
// and every box and placement that comes out the same is the earlier object, so that what reads one item's
// box sees no change when another item moves. A lane asked again as the same object gets its earlier result
// back, and while the lane keeps its instances in their places so do `instances`. An item that took its own
// timing is not asked about again while the sources stay: instances are never reused, so only a copy on its
// way ever takes another's.
export function keptLaneRows(
  original: (instance: InstanceId) => InstanceId,
): (lane: TimelineLane, shown: BeatRange, sources: LaneSources) => LaneRows {
  // Per place, beside the result's boxes and instances: a move compares these plain arrays rather than
  // reading every box of the lane again.
  let positions = new Float64Array(0);
  let extents: (TimedLane | undefined)[] = [];
  // Whether the item took another instance's timing, which `original` may stop handing it.
  let borrowedAt = new Uint8Array(0);
  let packs: LanePack[] = [];
  let shownStart = NaN;
  let shownEnd = NaN;
  let keptLane: TimelineLane | undefined;
  let keptSources: LaneSources | undefined;
  let borrowing = false;
  let packer: RowPacker<InstanceId> | undefined;
  let result: LaneRows | undefined;
  return (lane, shown, sources) => {
    const sameShown = shown.start === shownStart && shown.end === shownEnd;
    const sameSources = sources === keptSources;
    if (result !== undefined && lane === keptLane && sameShown && sameSources && !borrowing) return result;
    const items = lane.items;
    const count = items.length;
    const earlier = result !== undefined && result.boxes.length === count ? result : undefined;
    if (!earlier) {
      positions = new Float64Array(count);
      extents = new Array<TimedLane | undefined>(count);
      borrowedAt = new Uint8Array(count);
    }
    // Copied from the earlier result on the first box that changes; never written in place, since the
    // earlier result and packing still hold them.
    let boxes = earlier ? undefined : new Array<TimelineBox>(count);
    let nextPacks = earlier ? undefined : new Array<LanePack>(count);
    let sameInstances = earlier !== undefined;
    borrowing = false;
    for (let i = 0; i < count; i++) {
      const item = items[i]!;
      const sameInstance = earlier !== undefined && earlier.instances[i] === item.instance;
      if (!sameInstance) sameInstances = false;
      const samePlace = sameShown && sameInstance && positions[i] === item.position;
      if (samePlace && sameSources && borrowedAt[i] === 0) continue;
      const from = original(item.instance);
      const borrowed = from !== item.instance;
      if (borrowed) borrowing = true;
      const extent = sources.extents.get(from);
      const because = extent ? undefined : sources.reasonOf(from);
      if (samePlace && extents[i] === extent && Object.is(earlier!.boxes[i]!.because, because)) {
        borrowedAt[i] = borrowed ? 1 : 0;
        continue;
      }
      const box = timelineBox(item, shown, extent, because);
      boxes ??= earlier!.boxes.slice();
      nextPacks ??= packs.slice();
      boxes[i] = box;
      nextPacks[i] = packItemOf(box, i);
      positions[i] = item.position;
      extents[i] = extent;
      borrowedAt[i] = borrowed ? 1 : 0;
    }
    shownStart = shown.start;
    shownEnd = shown.end;
    keptLane = lane;
    keptSources = sources;
    if (!boxes || !nextPacks) return result!;
    const earlierPacked = packer?.packing.items;
    packs = nextPacks;
    packer = repackRows(packer, packs);
    const instances = sameInstances ? earlier!.instances : boxes.map((box) => box.instance);
    // Otherwise an earlier placement counts only for the same instance at the same place.
    const placements =
      sameInstances && earlierPacked
        ? keptPlacements(packer, earlierPacked, earlier!.placements)
        : placementsOf(packer, (place) =>
            result?.boxes[place]?.instance === boxes[place]!.instance ? result.placements[place] : undefined,
          );
    result = { boxes, placements, instances, rows: packer.packing.rows };
    return result;
  };
}

// `placementsOf` for the same instances in the same places as `earlier`: a packed item that is the earlier
// packing's object at its packing position is the same item with the same window, so only the others are
// looked at.
function keptPlacements(
  packer: RowPacker<InstanceId>,
  earlierPacked: readonly PackedItem<InstanceId>[],
  earlier: ItemPlacement[],
): ItemPlacement[] {
  const { sorted, packing } = packer;
  let placements: ItemPlacement[] | undefined;
  for (let k = 0; k < sorted.length; k++) {
    const packed = packing.items[k]!;
    if (packed === earlierPacked[k]) continue;
    const place = (sorted[k] as LanePack).place;
    if (samePlacement(earlier[place], packed)) continue;
    placements ??= earlier.slice();
    placements[place] = { from: packed.from, to: packed.to, row: packed.row, rows: packed.rows };
  }
  return placements ?? earlier;
}
