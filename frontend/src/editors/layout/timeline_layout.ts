// Timeline items on the timeline's beat axis: how far each reaches around its position, the range they all
// reach, and a lane's items as boxes packed into rows. Pure: no Solid, no DOM.
import type { InstanceId } from "../../backend/protocol/values";
import type { AxisExtent, TimedLane, TimingRecord } from "./lane_extents";
import { instanceReason, unknownReason } from "./lane_extents";
import { placeExtent, type LanePlacement } from "./layouts";
import { packRows, repackRows, type PackItem, type Packing, type RowPacker } from "./row_packing";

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

export function itemReach(extent: AxisExtent | undefined): { before: number; after: number } {
  if (!extent) return { before: 0, after: untimedItemBeats };
  // Without arrays: every item of a lane is measured again whenever one of them moves.
  const finiteOr = (value: number, otherwise: number) => (Number.isFinite(value) ? value : otherwise);
  const tailStart = finiteOr(extent.tailStart.max, -Infinity);
  const tailEnd = finiteOr(extent.tailEnd.max, -Infinity);
  const after = Math.max(tailStart, tailEnd);
  return { before: finiteOr(extent.head.max, 0), after: after === -Infinity ? 0 : after };
}

export function reachedRange(
  lanes: readonly TimelineLane[],
  extentOf: (instance: InstanceId) => AxisExtent | undefined,
): BeatRange {
  let start = 0;
  let end = 0;
  for (const lane of lanes) {
    for (const item of lane.items) {
      const reach = itemReach(extentOf(item.instance));
      start = Math.min(start, item.position - reach.before);
      end = Math.max(end, item.position + reach.after);
    }
  }
  return { start, end };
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
  placements: Record<InstanceId, ItemPlacement>;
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

function packItemOf(box: TimelineBox): PackItem<InstanceId> {
  return { id: box.instance, start: box.start, bodyEnd: box.bodyEnd, from: box.from, to: box.to };
}

function placementsOf(packing: Packing<InstanceId>, earlier?: Record<InstanceId, ItemPlacement>) {
  const placements: Record<InstanceId, ItemPlacement> = {};
  for (const { id, from, to, row, rows } of packing.items) {
    const before = earlier?.[id];
    const same = before && before.from === from && before.to === to && before.row === row && before.rows === rows;
    placements[id] = same ? before : { from, to, row, rows };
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
  const packing = packRows(boxes.map(packItemOf));
  return { boxes, placements: placementsOf(packing), rows: packing.rows };
}

interface KeptBox {
  box: TimelineBox;
  extent: TimedLane | undefined;
  pack: PackItem<InstanceId>;
}

// `laneRows` for one lane asked again and again, with the same results: a box is worked out again only when
// its item's position, extent or untimed reason or the shown range changed, only the clusters around the
// changed boxes are packed again, and every box and placement that comes out the same is the earlier object,
// so that what reads one item's box sees no change when another item moves. A lane in which nothing changed
// gets its earlier result back.
export function keptLaneRows(): typeof laneRows {
  let kept: KeptBox[] = [];
  let shownStart = NaN;
  let shownEnd = NaN;
  let packer: RowPacker<InstanceId> | undefined;
  let result: LaneRows | undefined;
  return (lane, shown, extentOf, reasonOf) => {
    const sameShown = shown.start === shownStart && shown.end === shownEnd;
    const items = lane.items;
    const next: KeptBox[] = new Array<KeptBox>(items.length);
    let changed = result === undefined || items.length !== kept.length;
    for (let i = 0; i < items.length; i++) {
      const item = items[i]!;
      const extent = extentOf(item.instance);
      const because = extent ? undefined : reasonOf(item.instance);
      const before = kept[i];
      if (
        sameShown &&
        before !== undefined &&
        before.box.instance === item.instance &&
        before.box.start === item.position &&
        before.extent === extent &&
        Object.is(before.box.because, because)
      ) {
        next[i] = before;
        continue;
      }
      const box = timelineBox(item, shown, extent, because);
      next[i] = { box, extent, pack: packItemOf(box) };
      changed = true;
    }
    shownStart = shown.start;
    shownEnd = shown.end;
    if (!changed) return result!;
    kept = next;
    packer = repackRows(
      packer,
      next.map((entry) => entry.pack),
    );
    result = {
      boxes: next.map((entry) => entry.box),
      placements: placementsOf(packer.packing, result?.placements),
      rows: packer.packing.rows,
    };
    return result;
  };
}
