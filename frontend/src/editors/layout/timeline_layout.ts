// Timeline items on the timeline's beat axis: how far each reaches around its position, the range they all
// reach, and a lane's items as boxes packed into rows. Pure: no Solid, no DOM.
import type { InstanceId } from "../../backend/protocol/values";
import type { AxisExtent, TimedLane, TimingRecord } from "./lane_extents";
import { instanceReason, unknownReason } from "./lane_extents";
import { placeExtent, type LanePlacement } from "./layouts";
import { packRows } from "./row_packing";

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

export function laneRows(
  lane: TimelineLane,
  shown: BeatRange,
  extentOf: (instance: InstanceId) => TimedLane | undefined,
  reasonOf: (instance: InstanceId) => unknown,
): LaneRows {
  const length = shown.end - shown.start;
  const boxes = lane.items.map((item): TimelineBox => {
    const position = item.position;
    const extent = extentOf(item.instance);
    if (!extent) {
      const end = position + untimedItemBeats;
      const because = reasonOf(item.instance);
      return { instance: item.instance, start: position, bodyEnd: end, from: position, to: end, because };
    }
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
  });
  const packing = packRows(
    boxes.map((box) => ({ id: box.instance, start: box.start, bodyEnd: box.bodyEnd, from: box.from, to: box.to })),
  );
  const placements: Record<InstanceId, ItemPlacement> = {};
  for (const { id, from, to, row, rows } of packing.items) placements[id] = { from, to, row, rows };
  return { boxes, placements, rows: packing.rows };
}
