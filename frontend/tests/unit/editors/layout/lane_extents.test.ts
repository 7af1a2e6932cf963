import { describe, expect, it } from "vitest";
import type { ClipState, ClipTimings } from "../../../../src/backend/protocol/answers";
import {
  instanceReason,
  instanceTiming,
  timedLaneOf,
  type TimingWorld,
} from "../../../../src/editors/layout/lane_extents";
import { axisConverter } from "../../../../src/editors/layout/time_axis";
import { convertClip } from "../../../../src/stores/document/model";
import {
  audioState,
  beats,
  clipTimings,
  containerState,
  extent,
  seconds,
  timedInstance,
  timingRecord,
  unknown,
} from "../../../support/document_builder";

function world(clips: Record<string, ClipState>, timings: ClipTimings): TimingWorld {
  const converted: TimingWorld["clips"] = {};
  for (const [id, state] of Object.entries(clips)) converted[id] = convertClip(state);
  return { timings, clips: converted };
}

const secondsAxis = axisConverter({ type: "seconds" }, { "1": { min_bpm: 60, max_bpm: 60 } });
const exact = (length: number) => extent(seconds(0, 0), seconds(length, length));
const forever = extent(seconds(0, 0), seconds(0, null));

// A loop (timing 2) of an audio clip (timing 1) whose pass is 2 to 3 seconds long; the host (timing 10) plays
// the loop as instance "lane".
function loopWorld(loopParts: Parameters<typeof timingRecord>[0] = {}) {
  return world(
    {
      host: containerState("stack", [["lane", "loop"]]),
      loop: containerState("loop", [["pass", "audio"]]),
      audio: audioState(),
    },
    clipTimings({
      timings: {
        "1": timingRecord(),
        "2": timingRecord({
          instances: { pass: timedInstance(1, extent(beats(0.5, 0.5), beats(2, 3), beats(4, 4)), { "1": 1 }) },
          ...loopParts,
        }),
        "10": timingRecord({ instances: { lane: timedInstance(2, forever, { "1": 1 }) } }),
      },
    }),
  );
}

function laneOf(timingWorld: TimingWorld) {
  const record = timingWorld.timings.timings["10"]!;
  return timedLaneOf(timingWorld, timingWorld.clips["host"], record, "lane", secondsAxis);
}

describe("lane extents", () => {
  it("reads an instance's timing only when it and its extent are known, and its reason", () => {
    const reason = { kind: "a", severity: "warning" };
    expect(instanceTiming(timedInstance(3, exact(1)))?.timing).toBe(3);
    expect(instanceTiming(timedInstance(3, unknown(reason)))).toBeUndefined();
    expect(instanceReason(timedInstance(3, unknown(reason)))).toBe(reason);
    expect(instanceReason(unknown(reason))).toBe(reason);
    expect(instanceReason(timedInstance(3, exact(1)))).toBeUndefined();
  });

  it("takes a loop's pass from its first instance, converted through both instances", () => {
    const lane = laneOf(loopWorld());
    expect(lane?.tailStart).toEqual({ min: 0, max: Infinity });
    expect(lane?.pass).toEqual({
      head: { min: 0.5, max: 0.5 },
      length: { min: 2, max: 3 },
      tailEnd: { min: 4, max: 4 },
    });
  });

  it("has no pass for a body of no length", () => {
    const timingWorld = loopWorld();
    timingWorld.timings.timings["10"]!.instances["lane"] = timedInstance(2, exact(0), { "1": 1 });
    expect(laneOf(timingWorld)?.pass).toBeUndefined();
  });

  it("finds the pass of a stack's or choice's child with the longest minimum length, at any depth", () => {
    for (const kind of ["stack", "choice"] as const) {
      const clips = {
        host: containerState("stack", [["lane", "outer"]]),
        outer: containerState(kind, [["short", "loopA"], ["inner", "middle"], ["empty", "loopB"]]),
        middle: containerState("stack", [["long", "loopB"]]),
        loopA: containerState("loop", [["a", "audio"]]),
        loopB: containerState("loop", [["b", "audio"]]),
        audio: audioState(),
      };
      const timings = clipTimings({
        timings: {
          "20": timingRecord({ instances: { a: timedInstance(1, exact(1)) } }),
          "21": timingRecord({ instances: { b: timedInstance(1, exact(3)) } }),
          "22": timingRecord({ instances: { long: timedInstance(21, exact(12)) } }),
          "23": timingRecord({
            instances: {
              short: timedInstance(20, exact(8)),
              inner: timedInstance(22, exact(12)),
              // A child of no body length is passed over even though it loops.
              empty: timedInstance(21, exact(0)),
            },
          }),
          "10": timingRecord({ instances: { lane: timedInstance(23, exact(12)) } }),
        },
      });
      expect(laneOf(world(clips, timings))?.pass?.length, kind).toEqual({ min: 3, max: 3 });
    }
  });

  it("tells when an endless sequence becomes endless", () => {
    const clips = {
      host: containerState("stack", [["lane", "sequence"]]),
      sequence: containerState("sequence", [["s1", "audio"], ["s2", "audio"], ["s3", "inner"], ["s4", "audio"]]),
      inner: containerState("sequence", [["t1", "audio"], ["t2", "audio"]]),
      audio: audioState(),
    };
    const timings = (stage2: ReturnType<typeof timedInstance>) =>
      clipTimings({
        tempi: { "1": { min_bpm: 60, max_bpm: 60 } },
        timings: {
          "5": timingRecord({ instances: { t1: timedInstance(1, exact(1.5)), t2: timedInstance(1, forever) } }),
          "6": timingRecord({
            instances: {
              s1: timedInstance(1, extent(seconds(0, 0), seconds(1, 2))),
              s2: stage2,
              s3: timedInstance(5, forever),
              s4: timedInstance(1, exact(100)),
            },
          }),
          "10": timingRecord({ instances: { lane: timedInstance(6, forever, { "1": 1 }) } }),
        },
      });
    // 2 + 3 beats at 60 bpm before the inner sequence, which turns endless 1.5 after its start.
    const threeBeats = timedInstance(1, extent(beats(0, 0), beats(3, 3), beats(3, 3)), { "1": 1 });
    expect(laneOf(world(clips, timings(threeBeats)))?.endlessFrom).toBe(6.5);
    // A stage with unknown timing leaves it untold.
    expect(laneOf(world(clips, timings(unknown({ kind: "x" }))))?.endlessFrom).toBeUndefined();
  });

  it("takes a stack's latest endless child and has none for other kinds", () => {
    const clips = {
      host: containerState("stack", [["lane", "stack"], ["plain", "loop"]]),
      stack: containerState("stack", [["a", "seqA"], ["b", "seqB"], ["c", "audio"]]),
      seqA: containerState("sequence", [["x", "audio"], ["y", "audio"]]),
      seqB: containerState("sequence", [["x", "audio"], ["y", "audio"]]),
      loop: containerState("loop", [["child", "audio"]]),
      audio: audioState(),
    };
    const sequence = (first: number) =>
      timingRecord({ instances: { x: timedInstance(1, exact(first)), y: timedInstance(1, forever) } });
    const timingWorld = world(
      clips,
      clipTimings({
        timings: {
          "3": sequence(2),
          "4": sequence(5),
          "7": timingRecord({
            instances: { a: timedInstance(3, forever), b: timedInstance(4, forever), c: timedInstance(1, exact(9)) },
          }),
          "8": timingRecord({ instances: { child: timedInstance(1, exact(1)) } }),
          "10": timingRecord({ instances: { lane: timedInstance(7, forever), plain: timedInstance(8, forever) } }),
        },
      }),
    );
    const record = timingWorld.timings.timings["10"]!;
    expect(timedLaneOf(timingWorld, timingWorld.clips["host"], record, "lane", secondsAxis)?.endlessFrom).toBe(5);
    const loopLane = timedLaneOf(timingWorld, timingWorld.clips["host"], record, "plain", secondsAxis);
    expect(loopLane?.endlessFrom).toBeUndefined();
    expect(loopLane?.pass?.length).toEqual({ min: 1, max: 1 });
  });

  it("keeps the child's timing key and conversion for its own thumbnail", () => {
    const lane = laneOf(loopWorld());
    expect(lane?.timing).toBe(2);
    expect(lane?.onAxis(beats(2, 2, 1))).toEqual({ min: 2, max: 2 });
  });
});
