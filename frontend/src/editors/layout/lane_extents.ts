// The extents of a container's children on the container's axis, with the repeated pass of a loop found
// through them and how long an endless child plays before it becomes endless. Pure: no Solid, no DOM.
import type { ClipTimings, Extent, InstanceTiming, Knowable } from "../../backend/protocol/answers";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import type { Clip } from "../../stores/document/model";
import { instanceClipId } from "../../vocabulary/input_paths";
import { sequenceCoreOf } from "./sequence_core";
import { throughInstance, type AxisRange, type OnAxis } from "./time_axis";

export type TimingRecord = ClipTimings["timings"][string];

// What the layouts read: the back end's clip timings and the document's clips.
export interface TimingWorld {
  timings: ClipTimings;
  clips: Record<ClipId, Clip>;
}

export interface AxisExtent {
  head: AxisRange;
  tailStart: AxisRange;
  tailEnd: AxisRange;
}

// One pass of a loop reached through a lane, on the lane's axis.
export interface LanePass {
  head: AxisRange;
  length: AxisRange;
  tailEnd: AxisRange;
}

export interface LaneExtent extends AxisExtent {
  pass?: LanePass;
  // For an endless lane: how long after its body start it becomes endless.
  endlessFrom?: number;
}

// A known child's lane extent with what its own thumbnail needs to lay itself out on the same axis.
export interface TimedLane extends LaneExtent {
  timing: number;
  onAxis: OnAxis;
}

export interface KnownInstanceTiming {
  timing: number;
  tempi: Record<string, number>;
  extent: Extent;
}

export function knownValue<T>(record: Knowable<T> | null | undefined): T | undefined {
  return record?.type === "known" ? record.value : undefined;
}

export function unknownReason(record: Knowable<unknown> | null | undefined): unknown {
  return record?.type === "unknown" ? record.because : undefined;
}

// Only an instance whose extent is known as well has a timing to lay out.
export function instanceTiming(record: Knowable<InstanceTiming> | undefined): KnownInstanceTiming | undefined {
  const timing = knownValue(record);
  const extent = knownValue(timing?.extent);
  return timing && extent ? { timing: timing.timing, tempi: timing.tempi, extent } : undefined;
}

export function instanceReason(record: Knowable<InstanceTiming> | undefined): unknown {
  if (record === undefined) return undefined;
  return record.type === "unknown" ? record.because : unknownReason(record.value.extent);
}

export function extentOnAxis(extent: Extent, onAxis: OnAxis): AxisExtent {
  return { head: onAxis(extent.head), tailStart: onAxis(extent.tail_start), tailEnd: onAxis(extent.tail_end) };
}

interface Child {
  clip: Clip | undefined;
  timing: KnownInstanceTiming;
  onAxis: OnAxis;
}

function childOf(world: TimingWorld, parent: Clip, record: TimingRecord, instance: InstanceId, onAxis: OnAxis) {
  const timing = instanceTiming(record.instances[instance]);
  if (!timing) return undefined;
  const played = instanceClipId(parent, instance);
  const clip = played === undefined ? undefined : world.clips[played];
  return { clip, timing, onAxis: throughInstance(onAxis, timing.tempi) } satisfies Child;
}

// The known children of a timing in the order of its instances.
function childrenOf(world: TimingWorld, parent: Clip, record: TimingRecord, onAxis: OnAxis): Child[] {
  const children: Child[] = [];
  for (const instance of Object.keys(record.instances)) {
    const child = childOf(world, parent, record, instance, onAxis);
    if (child) children.push(child);
  }
  return children;
}

// The pass of the loop that `clip` (at `timing`, converted by `onAxis`) repeats, searched through stacks and
// choices; the one with the longest minimum length wins.
export function passOf(
  world: TimingWorld,
  clip: Clip | undefined,
  timing: number,
  onAxis: OnAxis,
): LanePass | undefined {
  const record = world.timings.timings[String(timing)];
  if (!clip || !record) return undefined;
  if (clip.kind === "loop") {
    const first = Object.keys(clip.instances)[0];
    const child = first === undefined ? undefined : childOf(world, clip, record, first, onAxis);
    if (!child) return undefined;
    const extent = extentOnAxis(child.timing.extent, child.onAxis);
    return { head: extent.head, length: extent.tailStart, tailEnd: extent.tailEnd };
  }
  if (clip.kind !== "stack" && clip.kind !== "choice") return undefined;
  let longest: LanePass | undefined;
  for (const child of childrenOf(world, clip, record, onAxis)) {
    if (!(child.onAxis(child.timing.extent.tail_start).max > 0)) continue;
    const pass = passOf(world, child.clip, child.timing.timing, child.onAxis);
    if (pass && (!longest || pass.length.min > longest.length.min)) longest = pass;
  }
  return longest;
}

// How long after its body start an endless `clip` becomes endless, when that can be told and is above 0.
export function endlessFromOf(
  world: TimingWorld,
  clip: Clip | undefined,
  timing: number,
  onAxis: OnAxis,
): number | undefined {
  const record = world.timings.timings[String(timing)];
  if (!clip || !record) return undefined;
  if (clip.kind === "sequence") {
    let before = 0;
    for (const stage of sequenceCoreOf(clip)?.stages ?? []) {
      const child = childOf(world, clip, record, stage, onAxis);
      if (!child) return undefined;
      const body = child.onAxis(child.timing.extent.tail_start).max;
      if (body === Infinity) {
        const from = before + (endlessFromOf(world, child.clip, child.timing.timing, child.onAxis) ?? 0);
        return from > 0 ? from : undefined;
      }
      before += body;
    }
    return undefined;
  }
  if (clip.kind !== "stack" && clip.kind !== "choice") return undefined;
  let latest: number | undefined;
  for (const child of childrenOf(world, clip, record, onAxis)) {
    if (child.onAxis(child.timing.extent.tail_start).max !== Infinity) continue;
    const from = endlessFromOf(world, child.clip, child.timing.timing, child.onAxis);
    if (from !== undefined && (latest === undefined || from > latest)) latest = from;
  }
  return latest;
}

// The lane extent of `instance` of `parent` (at `record`), on the axis that `parentOnAxis` converts onto.
export function timedLaneOf(
  world: TimingWorld,
  parent: Clip | undefined,
  record: TimingRecord,
  instance: InstanceId,
  parentOnAxis: OnAxis,
): TimedLane | undefined {
  const timing = instanceTiming(record.instances[instance]);
  if (!timing) return undefined;
  const onAxis = throughInstance(parentOnAxis, timing.tempi);
  const lane: TimedLane = { ...extentOnAxis(timing.extent, onAxis), timing: timing.timing, onAxis };
  const played = parent ? instanceClipId(parent, instance) : undefined;
  const clip = played === undefined ? undefined : world.clips[played];
  if (lane.tailStart.max > 0) {
    const pass = passOf(world, clip, timing.timing, onAxis);
    if (pass) lane.pass = pass;
  }
  if (lane.tailStart.max === Infinity) {
    const endlessFrom = endlessFromOf(world, clip, timing.timing, onAxis);
    if (endlessFrom !== undefined) lane.endlessFrom = endlessFrom;
  }
  return lane;
}
