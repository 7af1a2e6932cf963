import { cleanup } from "@solidjs/testing-library";
import { createComputed, createMemo, createRoot, createSignal } from "solid-js";
import { createStore } from "solid-js/store";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipTimings } from "../../../../src/backend/protocol/answers";
import {
  createLaneItems,
  useChildTimings,
  useClipTiming,
  useInstanceTimings,
  useLaneLayout,
  useStageLayout,
  useTimelineLayout,
  useUntimedReason,
} from "../../../../src/editors/layout/clip_time_layout";
import type { TimedLane } from "../../../../src/editors/layout/lane_extents";
import { keptLaneRows, type TimelineLane } from "../../../../src/editors/layout/timeline_layout";
import { createTimePlacement } from "../../../../src/editors/layout/time_placement";
import { runInDocument } from "../../../support/clip_harness";
import {
  beats,
  clipState,
  clipTimings,
  clipTimingsAnswer,
  containerState,
  extent,
  known,
  seconds,
  timedInstance,
  timelineState,
  timingRecord,
  unknown,
} from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

let fake: FakeBackend;

beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const missingClip = { kind: "missing_clip", severity: "error" };
const loose = { kind: "unbounded_child", severity: "warning" };
const tempi = { "1": { min_bpm: 60, max_bpm: 60 }, "2": { min_bpm: 90, max_bpm: 120 } };

// A stack "top" (timing 1, tempo 1) plays a stack "mid" (timing 2, tempo 6) as "l1" and an instance of unknown
// timing as "l2"; "mid" plays a notes clip (timing 3, tempo 5) as "m1".
const nested = {
  top: containerState("stack", [
    ["l1", "mid"],
    ["l2", "gone"],
  ]),
  mid: containerState("stack", [["m1", "notes"]]),
  notes: clipState(),
  loose: containerState("stack", [["x", "notes"]]),
};

function nestedTimings(): ClipTimings {
  return clipTimings({
    tempi,
    clips: { top: known(1), mid: known(2), notes: known(3), loose: unknown(loose) },
    timings: {
      "1": timingRecord({
        own: known(extent(beats(0, 0, 1), beats(4, 4, 1))),
        instances: {
          l1: timedInstance(2, extent(beats(1, 1, 6), beats(4, 4, 6)), { "6": 1 }),
          l2: unknown(missingClip),
        },
      }),
      "2": timingRecord({
        instances: { m1: timedInstance(3, extent(beats(0.5, 0.5, 5), beats(2, 2, 5), beats(3, 3, 5)), { "5": 6 }) },
      }),
      "3": timingRecord(),
    },
  });
}

async function run<T>(clips: Parameters<typeof runInDocument>[2]["clips"], timings: ClipTimings, hook: () => T) {
  fake.onQuery("project.clip_timings", ok(clipTimingsAnswer(timings)));
  const { result } = await runInDocument(fake, hook, { clips });
  return result;
}

describe("lane layouts", () => {
  it("lays out a nested container on its parent's axis through the time placement it is handed", async () => {
    const result = await run(nested, nestedTimings(), () => {
      const top = useLaneLayout("top", () => ["l1", "l2"], undefined);
      const handed = createTimePlacement(() => top().lanes[0]?.time);
      return {
        top,
        mid: useLaneLayout("mid", () => ["m1"], handed),
        midTiming: useClipTiming("mid", handed),
        midReason: useUntimedReason("mid", handed),
        children: useChildTimings("top"),
      };
    });
    await vi.waitFor(() => expect(result.top().lanes[0]).toBeDefined());
    const top = result.top();
    expect(top.layout).toEqual({ before: 1, after: 4 });
    expect(top.lanes[0]?.placement).toEqual({ left: 0, width: 1, endless: false, uncertain: [] });
    expect(top.lanes[0]?.time.placed).toMatchObject({ span: 5, bodyStart: 1 });
    expect(top.lanes[1]).toBeUndefined();
    expect(top.untimed(1)).toEqual(missingClip);
    expect(top.untimed(0)).toBeUndefined();
    expect(top.bodyEdges).toEqual({ start: 0.2, end: 1 });

    // The nested stack takes its parent's span and body start and converts through both tempo maps.
    const mid = result.mid();
    expect(mid.layout).toEqual({ before: 1, after: 4 });
    expect(mid.lanes[0]?.placement.left).toBeCloseTo(0.1, 12);
    expect(mid.lanes[0]?.placement.width).toBeCloseTo(0.7, 12);
    expect(Object.keys(result.midTiming()?.instances ?? {})).toEqual(["m1"]);
    expect(result.midReason()).toBeUndefined();
    expect(result.children("l1")).toEqual({ timing: 2 });
    expect(result.children("l2")).toBeUndefined();
  });

  it("gives a stack whose children are all empty an axis of length 1", async () => {
    const empty = extent(seconds(0, 0), beats(0, 0, 5), beats(0, 0, 5));
    const timings = clipTimings({
      clips: { mid: known(2) },
      timings: { "2": timingRecord({ instances: { m1: timedInstance(3, empty, { "5": 6 }) } }) },
    });
    const result = await run(nested, timings, () => useLaneLayout("mid", () => ["m1"], undefined));
    await vi.waitFor(() => expect(result().lanes[0]).toBeDefined());
    expect(result().layout).toEqual({ before: 0, after: 1 });
    expect(result().bodyStart).toBe(0);
  });

  it("tells a clip's own reason for every instance when the clip has no timing", async () => {
    const result = await run(nested, nestedTimings(), () => ({
      lanes: useInstanceTimings("loose", () => ["x"], undefined),
      reason: useUntimedReason("loose", undefined),
    }));
    await vi.waitFor(() => expect(result.reason()).toEqual(loose));
    expect(result.lanes().lanes).toEqual([undefined]);
    expect(result.lanes().untimed(0)).toEqual(loose);
  });
});

describe("stage layout", () => {
  const clips = {
    sequence: containerState("sequence", [
      ["s1", "notes"],
      ["s2", "notes"],
    ]),
    notes: clipState(),
  };
  const timingsWith = (second: ReturnType<typeof timedInstance>) =>
    clipTimings({
      tempi,
      clips: { sequence: known(4) },
      timings: {
        "4": timingRecord({
          own: known(extent(beats(0, 0, 1), beats(4, 4, 1))),
          instances: { s1: timedInstance(3, extent(beats(0, 0, 1), beats(2, 2, 1)), { "1": 1 }), s2: second },
        }),
      },
    });

  it("has no stages while one is untimed and follows the timings as they change", async () => {
    const noExtent = timedInstance(3, unknown(loose));
    const stages = () => ["s1", "s2"];
    const result = await run(clips, timingsWith(noExtent), () => useStageLayout("sequence", stages, undefined));
    await vi.waitFor(() => expect(result().timed(0)).toBe(true));
    expect(result().timed(1)).toBe(false);
    expect(result().untimed(1)).toEqual(loose);
    expect(result().stages).toBeUndefined();
    expect(result().bodyEdges).toBeUndefined();

    const twoBeats = timedInstance(3, extent(beats(0, 0, 1), beats(2, 2, 1)), { "1": 1 });
    fake.emit("clip_timings_changed", { project: fakeProjectId, timings: timingsWith(twoBeats) });
    await vi.waitFor(() => expect(result().stages).toHaveLength(2));
    expect(result().stages?.map((stage) => stage.slot)).toEqual([
      { left: 0, width: 0.5 },
      { left: 0.5, width: 0.5 },
    ]);
    expect(result().bodyEdges).toEqual({ start: 0, end: 1 });
  });
});

describe("timeline layout", () => {
  const clips = {
    timeline: timelineState({
      lane: [
        ["i0", "notes", -2],
        ["i1", "notes", 5],
      ],
    }),
    notes: clipState(),
  };
  const clockUnknown = { kind: "no_tempo", severity: "warning" };
  const timings = (parts: { clip?: "unknown"; clock?: "unknown" } = {}) =>
    clipTimings({
      tempi,
      clips: { timeline: parts.clip ? unknown(missingClip) : known(10) },
      timings: {
        "10": timingRecord({
          clock: parts.clock ? unknown(clockUnknown) : known(1),
          instances: {
            // One beat of head, two of body and three of tail, at the timeline's own tempo.
            i0: timedInstance(3, extent(beats(1, 1, 4), beats(2, 2, 4), beats(3, 3, 4)), { "4": 1 }),
            i1: unknown(loose),
          },
        }),
      },
    });
  const lanes = (copyAt: number): TimelineLane[] => [
    {
      id: "lane",
      items: [
        { instance: "i0", position: -2 },
        { instance: "i1", position: 5 },
        { instance: "copy", position: copyAt },
      ],
    },
  ];
  const original = (instance: string) => (instance === "copy" ? "i0" : instance);

  it("places timed items, spans untimed ones 4 beats and lets a copy use its original's timing", async () => {
    const result = await run(clips, timings(), () => {
      const [copyAt, setCopyAt] = createSignal(8);
      const layout = useTimelineLayout("timeline", () => lanes(copyAt()), original, undefined);
      // i0's own thumbnail, laid out in the time placement its box hands it.
      const rows = createMemo(() => layout.laneRows(lanes(copyAt())[0]!, { start: -4, end: 12 }));
      const handed = createTimePlacement(() => rows().boxes[0]?.timed?.time);
      const nested = useInstanceTimings("notes", () => [], handed);
      let nestedRuns = 0;
      createComputed(() => {
        nested();
        nestedRuns += 1;
      });
      return { layout, setCopyAt, handed, nestedRuns: () => nestedRuns };
    });
    const { layout } = result;
    await vi.waitFor(() => expect(layout.axis()).toEqual({ type: "beats", tempo: 1 }));
    expect(layout.reached()).toEqual({ start: -3, end: 11 });

    const rows = layout.laneRows(lanes(8)[0]!, { start: -4, end: 12 });
    expect(rows.boxes.map((box) => [box.instance, box.from, box.to, box.because])).toEqual([
      ["i0", -3, 1, undefined],
      ["i1", 5, 9, loose],
      ["copy", 7, 11, undefined],
    ]);
    expect(rows.boxes[2]?.timed?.time).toMatchObject({ timing: 3, placed: { span: 4, bodyStart: 1 } });
    expect(rows.boxes[0]?.timed?.placement.left).toBeCloseTo(1 / 16, 12);
    // The copy starts inside i1's body, so it takes a second row and keeps its head.
    expect(rows.placements[2]).toEqual({ from: 7, to: 11, row: 1, rows: 2 });
    expect(rows.placements[0]).toEqual({ from: -3, to: 1, row: 0, rows: 1 });
    expect(rows.rows).toBe(2);

    const runs = result.nestedRuns();
    const handed = result.handed();
    result.setCopyAt(-6);
    expect(layout.reached()).toEqual({ start: -7, end: 9 });
    // Moving a neighbour leaves i0 where it was: its thumbnail keeps its layout instead of recomputing it.
    expect(result.handed()).toBe(handed);
    expect(result.nestedRuns()).toBe(runs);
  });

  it("asks again for a copy's original once the copy has landed, though its lane shows as before", async () => {
    // The copy's instance arrives in the document before its timing does: the lane is the same object, but the
    // copy no longer borrows i0's timing.
    const lane = lanes(8)[0]!;
    const result = await run(clips, timings(), () => {
      const [landed, setLanded] = createSignal(false);
      const originalNow = (instance: string) => (landed() ? instance : original(instance));
      const layout = useTimelineLayout("timeline", () => [lane], originalNow, undefined);
      const rows = createMemo(() => layout.laneRows(lane, { start: -4, end: 12 }));
      return { layout, rows, setLanded };
    });
    await vi.waitFor(() => expect(result.layout.axis()).toEqual({ type: "beats", tempo: 1 }));
    const copyBox = () => result.rows().boxes[2]!;
    expect([copyBox().from, copyBox().to, copyBox().timed !== undefined]).toEqual([7, 11, true]);
    result.setLanded(true);
    expect([copyBox().from, copyBox().to, copyBox().timed]).toEqual([8, 12, undefined]);
  });

  it("measures again only the lane of a moved item, and every lane once the range it reaches grows", async () => {
    const asked: string[] = [];
    const counted = (instance: string) => {
      asked.push(instance);
      return original(instance);
    };
    const result = await run(clips, timings(), () => {
      const [lanesNow, setLanes] = createStore<TimelineLane[]>([
        { id: "a", items: [{ instance: "i0", position: -2 }] },
        { id: "b", items: [{ instance: "i1", position: 5 }] },
        { id: "c", items: [{ instance: "copy", position: 4 }] },
      ]);
      return { layout: useTimelineLayout("timeline", () => lanesNow, counted, undefined), setLanes };
    });
    const { layout, setLanes } = result;
    await vi.waitFor(() => expect(layout.axis()).toEqual({ type: "beats", tempo: 1 }));
    // i0 reaches from -3, the untimed i1 to 9 and the copy 3..7.
    const reached = layout.reached();
    expect(reached).toEqual({ start: -3, end: 9 });

    asked.length = 0;
    setLanes(2, "items", 0, "position", 5);
    expect(new Set(asked)).toEqual(new Set(["copy"]));
    expect(layout.reached()).toBe(reached);

    setLanes(2, "items", 0, "position", 8);
    expect(layout.reached()).toEqual({ start: -3, end: 11 });
    // Lanes taken away or put in another order: each place's reach follows the lane now there.
    setLanes((all) => [all[2]!, all[1]!]);
    expect(layout.reached()).toEqual({ start: 0, end: 11 });
    setLanes((all) => [all[1]!]);
    expect(layout.reached()).toEqual({ start: 0, end: 9 });
  });

  it.each([
    ["the clip's reason first", { clip: "unknown", clock: "unknown" } as const, missingClip],
    ["the clock's reason next", { clock: "unknown" } as const, clockUnknown],
  ])("tells %s for an untimed item", async (_name, parts, because) => {
    const hook = () => useTimelineLayout("timeline", () => lanes(8), original, undefined);
    const layout = await run(clips, timings(parts), hook);
    const rowsOf = () => layout.laneRows(lanes(8)[0]!, { start: 0, end: 16 });
    await vi.waitFor(() => expect(rowsOf().boxes[0]?.because).toEqual(because));
    expect(layout.axis()).toBeUndefined();
    const rows = rowsOf();
    expect(rows.boxes.map((box) => [box.from, box.to, box.because])).toEqual([
      [-2, 2, because],
      [5, 9, because],
      [8, 12, because],
    ]);
    expect(layout.reached()).toEqual({ start: -2, end: 12 });
  });
});

describe("lane items", () => {
  // Items two beats long; "e" joins the lane later.
  const extent: TimedLane = {
    head: { min: 0, max: 0 },
    tailStart: { min: 2, max: 2 },
    tailEnd: { min: 2, max: 2 },
    timing: 1,
    onAxis: () => ({ min: 0, max: 0 }),
  };
  const at = (positions: Record<string, number>): TimelineLane => ({
    id: "lane",
    items: Object.entries(positions).map(([instance, position]) => ({ instance, position })),
  });

  it("tells each item's reader only of its own item, and keeps the list while the instances stay", () => {
    createRoot((dispose) => {
      const [lane, setLane] = createSignal(at({ a: 0, b: 4, c: 20, d: 30 }));
      const rowsOf = keptLaneRows((instance) => instance);
      const extents = new Map(["a", "b", "c", "d", "e"].map((id) => [id, extent]));
      const sources = { extents, reasonOf: () => undefined };
      const rows = createMemo(() => rowsOf(lane(), { start: 0, end: 40 }, sources));
      const items = createLaneItems(rows);
      const runs: Record<string, number> = {};
      const seen: Record<string, [number, number, number] | undefined> = {};
      for (const id of ["a", "b", "c", "d", "e"]) {
        const item = items.item(id);
        createComputed(() => {
          const now = item();
          runs[id] = (runs[id] ?? 0) + 1;
          seen[id] = now && [now.box.start, now.placement.row, now.placement.rows];
        });
      }
      const ids = items.ids();
      const counted = () => ({ ...runs });
      expect(seen).toEqual({ a: [0, 0, 1], b: [4, 0, 1], c: [20, 0, 1], d: [30, 0, 1], e: undefined });

      let before = counted();
      setLane(at({ a: 0, b: 4, c: 22, d: 30 }));
      expect(seen.c).toEqual([22, 0, 1]);
      expect(counted()).toEqual({ ...before, c: before.c! + 1 });
      expect(items.ids()).toBe(ids);

      // b now starts inside a's body: both take a second row, the rest hear nothing.
      before = counted();
      setLane(at({ a: 0, b: 1, c: 22, d: 30 }));
      expect([seen.a, seen.b]).toEqual([
        [0, 0, 2],
        [1, 1, 2],
      ]);
      expect(counted()).toEqual({ ...before, a: before.a! + 1, b: before.b! + 1 });

      // d leaves and e arrives: their readers hear of it, and an item asked for now starts from the lane.
      before = counted();
      setLane(at({ a: 0, b: 1, c: 22, e: 35 }));
      expect([seen.d, seen.e]).toEqual([undefined, [35, 0, 1]]);
      expect(counted()).toEqual({ ...before, d: before.d! + 1, e: before.e! + 1 });
      expect(items.ids()).toEqual(["a", "b", "c", "e"]);
      expect(items.item("e")()?.box.start).toBe(35);
      dispose();
    });
  });
});
