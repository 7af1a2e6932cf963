// Relaying out a timeline of 500 items after one item moves, read as the nested thumbnails read it: each item
// a stack of two sequences of three audio clips, each level laid out in the time placement its parent hands
// it. The baseline computes the 500 item placements in one plain loop from numbers converted beforehand, and
// packs the moved item's lane into rows from them, since the lane's rows and trimmed windows depend on it.
import { createComputed, createMemo, createRoot, createSignal, indexArray, mapArray } from "solid-js";
import { createStore } from "solid-js/store";
import { bench, describe } from "vitest";
import type { ClipState, ClipTimings } from "../../../src/backend/protocol/answers";
import {
  createLaneItems,
  createLaneLayout,
  createStageLayout,
  createTimelineLayout,
  type LayoutSource,
} from "../../../src/editors/layout/clip_time_layout";
import type { Lane } from "../../../src/editors/models/cores";
import { createShownLanes } from "../../../src/editors/models/timeline_core";
import { packRows, type PackItem } from "../../../src/editors/layout/row_packing";
import { createTimePlacement } from "../../../src/editors/layout/time_placement";
import { convertClip, type Clip } from "../../../src/stores/document/model";
import {
  audioState,
  beats,
  clipTimings,
  containerState,
  extent,
  known,
  seconds,
  timedInstance,
  timelineState,
  timingRecord,
} from "../../../tests/support/document_builder";

const itemCount = 500;
const laneCount = 10;
const stackCount = 20;
const audioLength = 1.5;

// Stack s plays sequences "seq-s-0" and "seq-s-1"; each sequence plays three audio clips of 1.5 seconds.
function generated(): { clips: Record<string, ClipState>; timings: ClipTimings; lanes: Lane[] } {
  const clips: Record<string, ClipState> = { audio: audioState() };
  const timings: ClipTimings["timings"] = { "1": timingRecord() };
  const audio = extent(seconds(0.1, 0.1), seconds(audioLength, audioLength), seconds(2, 2));
  const sequenceExtent = extent(seconds(0.1, 0.1), seconds(3 * audioLength, 3 * audioLength), seconds(5, 5));
  const stackExtent = extent(seconds(0.1, 0.1), seconds(3 * audioLength, 3 * audioLength), seconds(5, 5));
  for (let s = 0; s < stackCount; s++) {
    const layers: [string, string][] = [];
    const layerTimings: ClipTimings["timings"][string]["instances"] = {};
    for (let q = 0; q < 2; q++) {
      const sequence = `seq-${s}-${q}`;
      const stages: [string, string][] = [0, 1, 2].map((k) => [`${sequence}-stage-${k}`, "audio"]);
      clips[sequence] = containerState("sequence", stages);
      const key = 100 + s * 2 + q;
      timings[String(key)] = timingRecord({
        own: known(sequenceExtent),
        instances: Object.fromEntries(stages.map(([stage]) => [stage, timedInstance(1, audio)])),
      });
      layers.push([`${sequence}-layer`, sequence]);
      layerTimings[`${sequence}-layer`] = timedInstance(key, sequenceExtent);
    }
    clips[`stack-${s}`] = containerState("stack", layers);
    timings[String(10_000 + s)] = timingRecord({ own: known(stackExtent), instances: layerTimings });
  }

  const laneItems: Record<string, [string, string, number][]> = {};
  const items: ClipTimings["timings"][string]["instances"] = {};
  for (let i = 0; i < itemCount; i++) {
    const lane = `lane-${i % laneCount}`;
    (laneItems[lane] ??= []).push([`item-${i}`, `stack-${i % stackCount}`, Math.floor(i / laneCount) * 4]);
    items[`item-${i}`] = timedInstance(10_000 + (i % stackCount), stackExtent);
  }
  clips["timeline"] = timelineState(laneItems);
  const timelineBody = extent(beats(0, 0, 7), beats(200, 200, 7));
  timings["2"] = timingRecord({ clock: known(7), own: known(timelineBody), instances: items });
  const lanes = Object.entries(laneItems).map(([id, entries]) => ({
    id,
    name: null,
    items: entries.map(([instance, , position]) => ({ instance, position })),
  }));
  return {
    clips,
    timings: clipTimings({ clips: { timeline: known(2) }, timings, tempi: { "7": { min_bpm: 120, max_bpm: 120 } } }),
    lanes,
  };
}

const world = generated();

function plainPlacements(positions: Float64Array, head: number, reach: number, start: number, length: number) {
  const placements = new Float64Array(positions.length * 2);
  for (let i = 0; i < positions.length; i++) {
    const left = Math.min(Math.max(positions[i]! - start - head, 0), length);
    const right = Math.min(Math.max(positions[i]! - start + reach, 0), length);
    placements[2 * i] = left / length;
    placements[2 * i + 1] = (right - left) / length;
  }
  return placements;
}

// The items of one lane (stored one lane after another) as boxes of those placements, packed into rows.
function plainLanePacking(
  positions: Float64Array,
  placements: Float64Array,
  lane: number,
  body: number,
  start: number,
  length: number,
) {
  const laneLength = positions.length / laneCount;
  const items: PackItem<number>[] = new Array<PackItem<number>>(laneLength);
  for (let i = 0; i < laneLength; i++) {
    const k = lane * laneLength + i;
    const from = start + placements[2 * k]! * length;
    const to = from + placements[2 * k + 1]! * length;
    items[i] = { id: i, start: positions[k]!, bodyEnd: positions[k]! + body, from, to };
  }
  return packRows(items);
}

// The whole nested reading set up once: every item's stack and each of its sequences laid out in the time
// placement handed down, read by computations as the thumbnails' effects read them.
function reactiveTimeline() {
  return createRoot((dispose) => {
    const clips: Record<string, Clip> = {};
    for (const [id, state] of Object.entries(world.clips)) clips[id] = convertClip(state);
    const [document] = createStore({ clips });
    const [timings] = createSignal(world.timings);
    const source: LayoutSource = {
      get clipTimings() {
        return timings();
      },
      document,
    };
    // Lanes as the window's timeline model shows them: stored in the document's store, shown through a memo
    // over them and the pending edits (none here), and laid out by one memo over every lane, as the thumbnail
    // lays them out.
    const [stored, setStored] = createStore(structuredClone(world.lanes));
    const noPending = new Map();
    const lanes = createShownLanes(
      () => stored,
      () => noPending,
      () => true,
    );
    const timeline = createTimelineLayout(source, "timeline", lanes, (instance) => instance, undefined);
    const allRows = createMemo(() => {
      const reached = timeline.reached();
      return lanes().map((lane) => timeline.laneRows(lane, { start: reached.start, end: reached.end + 4 }));
    });
    let read = 0;
    // The thumbnail's `Index` over the lanes: each lane's entry is a signal set only when its rows changed. Its
    // items are listed by instance, and each reads its own box and placement, as the thumbnail lists them.
    const laneEntries = indexArray(allRows, (rows) => {
      const items = createLaneItems(rows);
      const itemEntries = mapArray(items.ids, (instance) => {
        const item = items.item(instance);
        const stack = world.clips["timeline"]!.instances[instance]!["clip"] as string;
        const itemTime = createTimePlacement(() => item()?.box.timed?.time);
        createComputed(() => (read += item()?.placement.row ?? 0));
        const stackLayout = createLaneLayout(source, stack, () => world.clips[stack]!.clip.instances, itemTime);
        createComputed(() => (read += stackLayout().lanes.length));
        world.clips[stack]!.clip.instances.forEach((layer, layerIndex) => {
          const sequence = world.clips[stack]!.instances[layer]!["clip"] as string;
          const layerTime = createTimePlacement(() => stackLayout().lanes[layerIndex]?.time);
          const stages = createStageLayout(source, sequence, () => world.clips[sequence]!.clip.instances, layerTime);
          createComputed(() => (read += stages().stages?.length ?? 0));
        });
      });
      createComputed(itemEntries);
      createComputed(() => (read += rows().rows));
    });
    createComputed(laneEntries);
    let step = 0;
    return {
      // Moves one item a beat back and forth, inside the range the items reach.
      moveOne() {
        step += 1;
        const laneIndex = step % laneCount;
        const forth = Math.floor(step / laneCount) % 2 === 0;
        setStored(laneIndex, "items", 10, "position", (position) => position + (forth ? 1 : -1));
        return read;
      },
      dispose,
    };
  });
}

const timeline = reactiveTimeline();
const positions = Float64Array.from(world.lanes.flatMap((lane) => lane.items.map((item) => item.position)));
let sink = 0;

describe("clip time layout of 500 nested timeline items", () => {
  bench("relayout baseline", () => {
    positions[10] = positions[10]! + (positions[10]! > 40 ? -1 : 1);
    const placements = plainPlacements(positions, 0.2, 10, -1, 210);
    sink += placements[20]! + plainLanePacking(positions, placements, 0, 9, -1, 210).rows;
  });

  bench("relayout", () => {
    sink += timeline.moveOne();
  });
});

export { sink };
