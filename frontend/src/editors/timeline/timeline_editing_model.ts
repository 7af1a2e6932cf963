// The arithmetic of the timeline's editing gestures: the selection a press makes, the group an item drag
// moves and where it lands, and the question before a lane with items goes. Pure.
import type { InstanceId, LaneId } from "../../backend/protocol/values";
import { countPhrase } from "../../project/explorer/explorer_model";
import type { ItemCopy, ItemMove } from "../models/timeline_core";

// An item press travels further than this before the items move.
export const itemDragThreshold = 3;

export function passesItemThreshold(deltaX: number, deltaY: number): boolean {
  return Math.hypot(deltaX, deltaY) > itemDragThreshold;
}

// With Shift a press adds the item; without, the item becomes the selection unless it is selected already
// (so that a group can be dragged by any of its items).
export function pressSelection(
  selected: ReadonlySet<InstanceId>,
  instance: InstanceId,
  shift: boolean,
): Set<InstanceId> {
  if (selected.has(instance)) return new Set(selected);
  return shift ? new Set([...selected, instance]) : new Set([instance]);
}

export interface BaseItem {
  instance: InstanceId;
  lane: number;
  position: number;
}

// Where each selected item stands when the drag starts, in lane order; ids not on any lane are left out.
export function dragBase(
  lanes: readonly { items: readonly { instance: InstanceId; position: number }[] }[],
  selected: ReadonlySet<InstanceId>,
): BaseItem[] {
  return lanes.flatMap((lane, index) =>
    lane.items
      .filter((item) => selected.has(item.instance))
      .map((item) => ({ instance: item.instance, lane: index, position: item.position })),
  );
}

// How far the group may move up and down without an item leaving the lanes.
export function laneShiftBounds(base: readonly BaseItem[], laneCount: number): { up: number; down: number } {
  if (base.length === 0) return { up: 0, down: 0 };
  const indexes = base.map((item) => item.lane);
  return { up: Math.min(...indexes), down: laneCount - 1 - Math.max(...indexes) };
}

export function clampLaneShift(shift: number, bounds: { up: number; down: number }): number {
  // 0 - up rather than -up, which would give -0 for a group on the first lane.
  return Math.min(bounds.down, Math.max(0 - bounds.up, shift));
}

// The lane under the pointer: the first row (the filler's last) whose bottom lies below `y`. Undefined for
// the filler or below everything, where a drag holds its items still.
export function laneUnderPointer(bottoms: readonly number[], y: number, laneCount: number): number | undefined {
  const index = bottoms.findIndex((bottom) => bottom > y);
  return index >= 0 && index < laneCount ? index : undefined;
}

export interface DragOffset {
  laneShift: number;
  beats: number;
}

export function movedItems(base: readonly BaseItem[], laneIds: readonly LaneId[], offset: DragOffset): ItemMove[] {
  return base.flatMap((item) => {
    const lane = laneIds[item.lane + offset.laneShift];
    return lane === undefined ? [] : [{ instance: item.instance, lane, beats: item.position + offset.beats }];
  });
}

// The same places, taken by the copies (each under its fresh id, naming the item it copies).
export function copiedItems(
  moves: readonly ItemMove[],
  copyIds: ReadonlyMap<InstanceId, InstanceId>,
): ItemCopy[] {
  return moves.flatMap((move) => {
    const copy = copyIds.get(move.instance);
    return copy === undefined ? [] : [{ ...move, instance: copy, original: move.instance }];
  });
}

export function laneDeleteMessage(displayName: string, itemCount: number): string {
  return `"${displayName}" holds ${countPhrase(itemCount)}. Deleting the lane removes them from the timeline.`;
}
