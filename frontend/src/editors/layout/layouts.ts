// Layouts of a container's children on one axis: fitting the axis around their extents, placing each extent
// as fractions of it, and the container's body edges; lanes for children that start together (stack,
// choice) and stages for children played one after another (sequence). Pure: no Solid, no DOM.
import type { AxisExtent, LaneExtent, TimedLane } from "./lane_extents";
import { packRows } from "./row_packing";
import type { AxisRange, OnAxis } from "./time_axis";

// Axis units shown before and after the body start; the axis is `before` + `after` long.
export interface Layout {
  before: number;
  after: number;
}

export interface Stretch {
  from: number;
  to: number;
}

// Fractions of the axis; the uncertain stretches are fractions of the placement's own width.
export interface Placement {
  left: number;
  width: number;
  endless: boolean;
  uncertain: Stretch[];
}

// Where a nested thumbnail stands on its parent's axis, in the parent's axis units.
export interface Placed {
  span: number;
  bodyStart: number;
  onAxis: OnAxis;
}

export interface TimePlacement {
  timing: number;
  placed?: Placed;
}

export interface BodyEdges {
  start: number;
  end?: number;
}

const finite = (value: number) => Number.isFinite(value);

function largestFinite(values: Iterable<number>): number {
  let largest = 0;
  for (const value of values) if (finite(value) && value > largest) largest = value;
  return largest;
}

function placedLayout(placed: Placed | undefined): Layout | undefined {
  if (!placed || !(placed.span > 0)) return undefined;
  return { before: placed.bodyStart, after: Math.max(placed.span - placed.bodyStart, 0) };
}

export function fitLayout(lanes: readonly (LaneExtent | undefined)[], placed?: Placed): Layout {
  const given = placedLayout(placed);
  if (given) return given;
  const known = lanes.filter((lane): lane is LaneExtent => lane !== undefined);
  const before = largestFinite(known.map((lane) => lane.head.max));
  const after = largestFinite(
    known.flatMap((lane) => [
      lane.tailStart.max,
      lane.tailEnd.max,
      3 * (lane.pass?.length.min ?? 0),
      lane.endlessFrom === undefined ? 0 : 2 * lane.endlessFrom + before,
    ]),
  );
  return { before, after: before + after === 0 ? 1 : after };
}

export function placeExtent(extent: AxisExtent, layout: Layout): Placement {
  const length = layout.before + layout.after;
  if (!(length > 0)) return { left: 0, width: 0, endless: false, uncertain: [] };
  const position = (time: number) => Math.min(Math.max(layout.before + time, 0), length);
  const left = position(-extent.head.max);
  const endless = extent.tailStart.max === Infinity || extent.tailEnd.max === Infinity;
  const right = endless ? length : position(Math.max(extent.tailStart.max, extent.tailEnd.max));
  const width = Math.max(right - left, 0);
  const uncertain: Stretch[] = [];
  if (width > 0) {
    const stretches: [number, number][] = [
      [-extent.head.max, -extent.head.min],
      [extent.tailStart.min, extent.tailStart.max],
      [Math.max(extent.tailEnd.min, extent.tailStart.max), extent.tailEnd.max],
    ];
    for (const [from, to] of stretches) {
      const stretch = { from: (position(from) - left) / width, to: (position(to) - left) / width };
      if (stretch.to > stretch.from) uncertain.push(stretch);
    }
  }
  return { left: left / length, width: width / length, endless, uncertain };
}

// The body end only when the container's own body length is exact.
export function bodyEdgesOf(layout: Layout, ownBody: AxisRange | undefined): BodyEdges {
  const length = layout.before + layout.after;
  const edges: BodyEdges = { start: layout.before / length };
  if (ownBody && ownBody.min === ownBody.max && finite(ownBody.max)) edges.end = (layout.before + ownBody.max) / length;
  return edges;
}

export interface LanePlacement {
  placement: Placement;
  // What the lane's thumbnail receives through its time placement context.
  time: TimePlacement;
}

export interface LaneLayout {
  layout: Layout;
  lanes: (LanePlacement | undefined)[];
  // The body start as a fraction of the axis, when any lane is known.
  bodyStart: number | undefined;
  bodyEdges: BodyEdges;
}

export function laneLayout(
  lanes: readonly (TimedLane | undefined)[],
  ownBody: AxisRange | undefined,
  placed?: Placed,
): LaneLayout {
  const layout = fitLayout(lanes, placed);
  const length = layout.before + layout.after;
  const placements = lanes.map((lane) => {
    if (!lane) return undefined;
    const placement = placeExtent(lane, layout);
    const time: TimePlacement = {
      timing: lane.timing,
      placed: {
        span: placement.width * length,
        bodyStart: Math.min(lane.head.max, layout.before),
        onAxis: lane.onAxis,
      },
    };
    return { placement, time };
  });
  return {
    layout,
    lanes: placements,
    bodyStart: lanes.some((lane) => lane !== undefined) ? layout.before / length : undefined,
    bodyEdges: bodyEdgesOf(layout, ownBody),
  };
}

export interface StagePlacement extends LanePlacement {
  // The stage's trimmed window, as fractions of the axis.
  slot: { left: number; width: number };
}

export interface StageLayout {
  layout: Layout;
  stages: StagePlacement[];
  bodyEdges: BodyEdges;
}

// Nothing when the stages cannot be laid end to end: a body that never ends before the last stage, or a
// stage whose whole window is hidden by its neighbours.
export function stageLayout(
  stages: readonly TimedLane[],
  ownBody: AxisRange | undefined,
  placed?: Placed,
): StageLayout | undefined {
  const starts: number[] = [];
  let running = 0;
  for (const [index, stage] of stages.entries()) {
    starts.push(running);
    running += stage.tailStart.max;
    if (running === Infinity && index < stages.length - 1) return undefined;
  }
  const packing = packRows(
    stages.map((stage, index) => {
      const start = starts[index]!;
      return {
        id: index,
        start,
        bodyEnd: start + stage.tailStart.max,
        from: start - stage.head.max,
        to: start + Math.max(stage.tailStart.max, stage.tailEnd.max),
      };
    }),
  );
  const windows: Stretch[] = [];
  for (const item of packing.items) {
    if (!(item.to > item.from)) return undefined;
    windows[item.id] = { from: item.from, to: item.to };
  }

  const layout = placedLayout(placed) ?? fitStages(stages, starts);
  const length = layout.before + layout.after;
  const position = (time: number) => Math.min(Math.max(layout.before + time, 0), length);
  const placements = stages.map((stage, index): StagePlacement => {
    const start = starts[index]!;
    const placement = placeExtent(stage, { before: layout.before + start, after: layout.after - start });
    const window = windows[index]!;
    const slotLeft = position(window.from);
    return {
      placement,
      slot: { left: slotLeft / length, width: Math.max(position(window.to) - slotLeft, 0) / length },
      time: {
        timing: stage.timing,
        placed: {
          span: placement.width * length,
          bodyStart: layout.before + start - placement.left * length,
          onAxis: stage.onAxis,
        },
      },
    };
  });
  return { layout, stages: placements, bodyEdges: bodyEdgesOf(layout, ownBody) };
}

function fitStages(stages: readonly TimedLane[], starts: readonly number[]): Layout {
  const before = largestFinite(stages.map((stage, index) => stage.head.max - starts[index]!));
  const after = largestFinite(
    stages.flatMap((stage, index) => {
      const start = starts[index]!;
      let reach = stage.pass ? start + 3 * stage.pass.length.min : start;
      if (stage.tailStart.max === Infinity) reach = Math.max(reach, 2 * (start + (stage.endlessFrom ?? 0)) + before);
      return [start + stage.tailStart.max, start + stage.tailEnd.max, reach];
    }),
  );
  return { before, after: before + after === 0 ? 1 : after };
}
