// The model of one timeline clip for its editor and thumbnails: the lanes with their items where they show,
// items being moved or copied included, the body boundaries, and the edits of lanes, items and the body.
import { createComputed, createMemo, createSignal, mapArray, type Accessor } from "solid-js";
import type { ClipId, InstanceId, LaneId } from "../../backend/protocol/values";
import type { ProjectMutation } from "../../backend/protocol/project_mutation";
import { useDocument } from "../../stores/document/document_context";
import { newLaneId } from "../../stores/document/identifiers";
import { sameElements } from "../common/same_elements";
import { useAddToContainer, type AddWhat } from "../containers/add_to_container";
import { bodyLengthOf, timelineCoreOf, type Lane, type TimelineItem } from "./cores";
import { createHolds, type EditPhase } from "./holds";

export function timelineEditKey(clip: ClipId, field: "body_start" | "body_length" | `item/${InstanceId}`): string {
  return `timeline/${clip}/${field}`;
}

// Where an item shows while it is moved or, with `original`, while a copy of `original` is being made.
export interface PendingItem {
  lane: LaneId;
  position: number;
  original?: InstanceId;
}

export interface ItemMove {
  instance: InstanceId;
  lane: LaneId;
  beats: number;
}

export interface ItemCopy extends ItemMove {
  original: InstanceId;
}

// The pending entries that count: one for an instance of the clip without `original` (a move) and one for an
// instance not in the clip yet with `original` (a copy on its way), so that a copy stops showing twice once
// its instance arrives.
export function countedItems(
  pending: ReadonlyMap<InstanceId, PendingItem>,
  exists: (instance: InstanceId) => boolean,
): Map<InstanceId, PendingItem> {
  return new Map([...pending].filter(([instance, item]) => exists(instance) === (item.original === undefined)));
}

// One lane as it shows: its stored items that are not pending, then the pending items it holds. `counted`
// needs only the entries of instances stored in this lane or moving into it. A lane that shows as `earlier`
// did is that object. The stored items are shown as they are given, so they have to be plain values.
export function shownLane(lane: Lane, counted: ReadonlyMap<InstanceId, PendingItem>, earlier?: Lane): Lane {
  const items: TimelineItem[] = [];
  for (const item of lane.items) if (!counted.has(item.instance)) items.push(item);
  for (const [instance, item] of counted) if (item.lane === lane.id) items.push({ instance, position: item.position });
  if (earlier && earlier.id === lane.id && earlier.name === lane.name && sameItems(earlier.items, items)) {
    return earlier;
  }
  return { id: lane.id, name: lane.name, items };
}

function sameItems(a: readonly TimelineItem[], b: readonly TimelineItem[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i]!.instance !== b[i]!.instance || a[i]!.position !== b[i]!.position) return false;
  }
  return true;
}

function sameCellItems(items: readonly TimelineItem[], cells: readonly { item: TimelineItem }[]): boolean {
  if (items.length !== cells.length) return false;
  for (let i = 0; i < items.length; i++) {
    const item = cells[i]!.item;
    if (items[i]!.instance !== item.instance || items[i]!.position !== item.position) return false;
  }
  return true;
}

// The lanes as they show. A lane that shows as it did in `earlier` is the earlier object, and so is the whole
// list when no lane changed: what follows lanes by identity then works again only for a lane that changed.
export function shownLanes(
  lanes: readonly Lane[],
  pending: ReadonlyMap<InstanceId, PendingItem>,
  exists: (instance: InstanceId) => boolean,
  earlier: Lane[] = [],
): Lane[] {
  const counted = countedItems(pending, exists);
  const earlierById = new Map(earlier.map((lane) => [lane.id, lane]));
  const shown = lanes.map((lane) => shownLane(lane, counted, earlierById.get(lane.id)));
  return sameElements(shown, earlier) ? earlier : shown;
}

// In order too: pending items show in the order of their entries.
function samePending(a: ReadonlyMap<InstanceId, PendingItem>, b: ReadonlyMap<InstanceId, PendingItem>): boolean {
  if (a.size !== b.size) return false;
  const others = b.entries();
  for (const [instance, item] of a) {
    const [otherInstance, other] = others.next().value!;
    if (
      otherInstance !== instance ||
      other.lane !== item.lane ||
      other.position !== item.position ||
      other.original !== item.original
    ) {
      return false;
    }
  }
  return true;
}

// `shownLanes` as a memo over the stored lanes (a store, as the document keeps them) and the pending entries.
// Each lane is shown by its own memo over its own items and the pending entries that concern it, so that
// moving an item reads again only its lane (or the two lanes it leaves and enters), and every other lane
// keeps its object.
export function createShownLanes(
  storedLanes: () => readonly Lane[],
  pendingItems: () => ReadonlyMap<InstanceId, PendingItem>,
  exists: (instance: InstanceId) => boolean,
): Accessor<Lane[]> {
  const counted = createMemo(() => countedItems(pendingItems(), exists));
  // Which stored lane holds each instance; positions are not read, so moving an item does not run it again.
  const storedLaneOf = createMemo(() => {
    const laneOf = new Map<InstanceId, LaneId>();
    for (const lane of storedLanes()) for (const item of lane.items) laneOf.set(item.instance, lane.id);
    return laneOf;
  });
  const laneViews = createMemo(
    mapArray(storedLanes, (lane) => {
      const concerning = createMemo(
        () => {
          const mine = new Map<InstanceId, PendingItem>();
          for (const [instance, item] of counted()) {
            if (item.lane === lane.id || storedLaneOf().get(instance) === lane.id) mine.set(instance, item);
          }
          return mine;
        },
        undefined,
        { equals: samePending },
      );
      // Each stored item read by its own computation into a plain cell, which then tells the lane: a store
      // read costs far more than a memo's, so moving one item reads the store for that item alone, and the
      // lane follows one signal rather than one memo per item, each of which it would drop and take up again
      // whenever it runs.
      const [itemsRead, itemChanged] = createSignal(undefined, { equals: false });
      const cells = createMemo(
        mapArray(
          () => lane.items,
          (item) => {
            const cell = { item: undefined as unknown as TimelineItem };
            // The first run is part of the lane's own new list, so only later ones tell it.
            let made = false;
            createComputed(() => {
              cell.item = { instance: item.instance, position: item.position };
              if (made) itemChanged();
              made = true;
            });
            return cell;
          },
        ),
      );
      return createMemo((earlier?: Lane) => {
        itemsRead();
        const id = lane.id;
        const name = lane.name;
        const stored = cells();
        const mine = concerning();
        // A lane no pending entry concerns shows its cells' items, compared before a list is made: while an
        // item is dragged, every move lays out its lane again.
        if (mine.size === 0) {
          if (earlier && earlier.id === id && earlier.name === name && sameCellItems(earlier.items, stored)) {
            return earlier;
          }
          return { id, name, items: stored.map((cell) => cell.item) };
        }
        return shownLane({ id, name, items: stored.map((cell) => cell.item) }, mine, earlier);
      });
    }),
  );
  return createMemo(
    (earlier: Lane[]) => {
      const shown = laneViews().map((view) => view());
      return sameElements(shown, earlier) ? earlier : shown;
    },
    [] as Lane[],
  );
}

function transaction(description: string, mutations: ProjectMutation[]): ProjectMutation {
  return { action: "transaction", description, mutations };
}

function moveRecord(timeline: ClipId, change: ItemMove): ProjectMutation {
  return { action: "timeline_move_item", timeline, instance: change.instance, lane: change.lane, beats: change.beats };
}

function copyRecord(timeline: ClipId, change: ItemCopy): ProjectMutation {
  return {
    action: "timeline_copy_item",
    timeline,
    instance: change.original,
    copy: change.instance,
    lane: change.lane,
    beats: change.beats,
  };
}

export function placeLabel(count: number, intoLane: boolean): string {
  if (intoLane) return count === 1 ? "Place Clip" : "Place Clips";
  return count === 1 ? "Place Clip in New Lane" : "Place Clips in New Lanes";
}

export function useTimelineCore(clip: ClipId) {
  const document = useDocument();
  const pending = document.pendingEdits;
  const holds = createHolds(pending);
  const addToContainer = useAddToContainer(clip);
  const timeline = () => timelineCoreOf(document.document.clips[clip]);
  const itemKey = (instance: InstanceId) => timelineEditKey(clip, `item/${instance}`);
  const bodyStartKey = timelineEditKey(clip, "body_start");
  const bodyLengthKey = timelineEditKey(clip, "body_length");

  // A memo: `original` is asked once per shown item in every relayout.
  const pendingItems = createMemo(() => new Map(pending.entries<PendingItem>(`timeline/${clip}/item/`)));
  const lanes = createShownLanes(
    () => timeline()?.lanes ?? [],
    pendingItems,
    (instance) => Object.hasOwn(document.document.clips[clip]?.instances ?? {}, instance),
  );
  const bodyLength = () => pending.value<number>(bodyLengthKey) ?? bodyLengthOf(timeline());
  const bodyStart = () => pending.value<number>(bodyStartKey) ?? 0;

  // Lane edits have no shown value but go in order with the other edits and settle with the document.
  const send = (mutation: ProjectMutation) => pending.commit([], mutation);

  function phasedItems<C extends ItemMove>(
    label: string,
    value: (change: C) => PendingItem,
    record: (change: C) => ProjectMutation,
  ) {
    return (changes: readonly C[], phase: EditPhase): Promise<void> => {
      switch (phase) {
        case "move":
          for (const change of changes) holds.hold(itemKey(change.instance), value(change));
          return Promise.resolve();
        case "commit": {
          if (changes.length === 0) return Promise.resolve();
          for (const change of changes) holds.forget(itemKey(change.instance));
          const records = changes.map(record);
          return pending.commit(
            changes.map((change) => [itemKey(change.instance), value(change)] as const),
            records.length === 1 && records[0] ? records[0] : transaction(label, records),
          );
        }
        case "cancel":
          for (const change of changes) holds.drop(itemKey(change.instance));
          return Promise.resolve();
      }
    };
  }

  function setBodyLength(beats: number, phase: EditPhase): Promise<void> {
    switch (phase) {
      case "move":
        holds.hold(bodyLengthKey, beats);
        return Promise.resolve();
      case "commit":
        holds.forget(bodyLengthKey);
        return pending.commit([[bodyLengthKey, beats]], { action: "timeline_set_body_length", timeline: clip, beats });
      case "cancel":
        holds.drop(bodyLengthKey);
        return Promise.resolve();
    }
  }

  // `beats`: the new body start, from the current one; committed, every item moves so that it becomes beat 0
  // while the tail start stays put.
  function moveBodyStart(beats: number, phase: EditPhase): Promise<void> {
    if (phase === "move") {
      holds.hold(bodyStartKey, beats);
      return Promise.resolve();
    }
    const length = bodyLength();
    if (phase === "cancel" || beats === 0 || length === undefined) {
      holds.drop(bodyStartKey);
      return Promise.resolve();
    }
    holds.forget(bodyStartKey);
    const instances = document.document.clips[clip]?.instances ?? {};
    // Copies on their way are not in the document yet, so they do not move.
    const moved = lanes().flatMap((lane) =>
      lane.items
        .filter((item) => Object.hasOwn(instances, item.instance))
        .map((item) => ({ instance: item.instance, lane: lane.id, beats: item.position - beats })),
    );
    const newLength = length - beats;
    return pending.commit(
      [
        [bodyStartKey, 0],
        [bodyLengthKey, newLength],
        ...moved.map((item) => [itemKey(item.instance), { lane: item.lane, position: item.beats }] as const),
      ],
      transaction("Move Body Start", [
        ...moved.map((item) => moveRecord(clip, item)),
        { action: "timeline_set_body_length", timeline: clip, beats: newLength },
      ]),
    );
  }

  // Into a lane: the first clip goes into it, each further one into a new lane inserted below the last.
  // Into new lanes (lane null): each clip into a new lane at the end. New lanes are named after their clip.
  function add(what: AddWhat, lane: LaneId | null, beats: number): Promise<void> {
    return addToContainer(
      what,
      (count) => placeLabel(count, lane !== null),
      (builder, placed, k) => {
        const stored = timeline()?.lanes ?? [];
        let index = stored.length + k;
        if (lane !== null) {
          const at = stored.findIndex((candidate) => candidate.id === lane);
          if (at < 0) throw new Error(`Lane ${lane} is not in timeline ${clip}`);
          if (k === 0) return builder.timelinePlaceClip(clip, placed, lane, beats);
          index = at + k;
        }
        const newLane = builder.timelineInsertLane(clip, index);
        if (!newLane) throw new Error("The new lane has no id");
        builder.timelineNameLaneAfter(clip, newLane, placed);
        return builder.timelinePlaceClip(clip, placed, newLane, beats);
      },
    );
  }

  const actions = {
    async insertLane(index: number): Promise<LaneId> {
      const lane = newLaneId();
      await send({ action: "timeline_insert_lane", timeline: clip, lane, index });
      return lane;
    },
    removeLane: (lane: LaneId) => send({ action: "timeline_remove_lane", timeline: clip, lane }),
    moveLane: (lane: LaneId, index: number) => send({ action: "timeline_move_lane", timeline: clip, lane, index }),
    renameLane: (lane: LaneId, name: string | null) =>
      send({ action: "timeline_rename_lane", timeline: clip, lane, name }),
    setBodyLength,
    moveBodyStart,
    add,
    async removeItems(instances: readonly InstanceId[]): Promise<void> {
      const [only] = instances;
      if (only === undefined) return;
      if (instances.length === 1) {
        await document.actions.removeItem(clip, only);
        return;
      }
      await document.actions.transaction("Remove Items", (builder) => {
        for (const instance of instances) builder.removeItem(clip, instance);
      });
    },
    moveItems: phasedItems<ItemMove>(
      "Move Items",
      (change) => ({ lane: change.lane, position: change.beats }),
      (change) => moveRecord(clip, change),
    ),
    copyItems: phasedItems<ItemCopy>(
      "Copy Items",
      (change) => ({ lane: change.lane, position: change.beats, original: change.original }),
      (change) => copyRecord(clip, change),
    ),
  };

  return {
    timeline,
    lanes,
    original: (instance: InstanceId): InstanceId => pendingItems().get(instance)?.original ?? instance,
    bodyLength,
    bodyStart,
    actions,
  };
}
