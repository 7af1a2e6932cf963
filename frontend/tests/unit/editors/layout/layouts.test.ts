import { describe, expect, it } from "vitest";
import type { LaneExtent, TimedLane } from "../../../../src/editors/layout/lane_extents";
import {
  bodyEdgesOf,
  fitLayout,
  laneLayout,
  placeExtent,
  stageLayout,
  type Layout,
  type Placed,
  type Placement,
} from "../../../../src/editors/layout/layouts";
import type { AxisRange, OnAxis } from "../../../../src/editors/layout/time_axis";

const r = (min: number, max = min): AxisRange => ({ min, max });
const lane = (head: AxisRange, tailStart: AxisRange, tailEnd = tailStart, more: Partial<LaneExtent> = {}) => ({
  head,
  tailStart,
  tailEnd,
  ...more,
});
const onAxis: OnAxis = () => r(0);
const timed = (extent: LaneExtent, timing = 1): TimedLane => ({ ...extent, timing, onAxis });
const placedAt = (span: number, bodyStart: number): Placed => ({ span, bodyStart, onAxis });

describe("fitting a layout", () => {
  const rows: [string, (LaneExtent | undefined)[], Placed | undefined, Layout][] = [
    ["children that are all empty", [lane(r(0), r(0)), lane(r(0), r(0))], undefined, { before: 0, after: 1 }],
    ["no known lane", [undefined], undefined, { before: 0, after: 1 }],
    [
      "the longest head and tail",
      [lane(r(1, 2), r(4), r(5, 6)), lane(r(0, 3), r(2))],
      undefined,
      { before: 3, after: 6 },
    ],
    ["unbounded values are left out", [lane(r(0, Infinity), r(4, Infinity), r(5))], undefined, { before: 0, after: 5 }],
    [
      "three passes of a loop",
      [lane(r(1), r(4, Infinity), r(4, Infinity), { pass: { head: r(1), length: r(3, 4), tailEnd: r(4) } })],
      undefined,
      { before: 1, after: 9 },
    ],
    [
      "an endless child twice its endless start past the head",
      [lane(r(2), r(1, Infinity), r(1, Infinity), { endlessFrom: 5 }), lane(r(0), r(4))],
      undefined,
      { before: 2, after: 12 },
    ],
    ["a placed container takes its placement", [lane(r(5), r(50))], placedAt(8, 3), { before: 3, after: 5 }],
    ["a body start past the span", [lane(r(0), r(1))], placedAt(2, 3), { before: 3, after: 0 }],
    ["a placement of no width is fitted instead", [lane(r(1), r(2))], placedAt(0, 0), { before: 1, after: 2 }],
  ];
  it.each(rows)("%s", (_name, lanes, placed, expected) => expect(fitLayout(lanes, placed)).toEqual(expected));
});

describe("placing an extent", () => {
  const layout: Layout = { before: 2, after: 8 };
  const rows: [string, LaneExtent, Layout, Placement][] = [
    ["exact", lane(r(1), r(4), r(5)), layout, { left: 0.1, width: 0.6, endless: false, uncertain: [] }],
    [
      "the three uncertain stretches",
      lane(r(1, 2), r(3, 4), r(5, 6)),
      layout,
      {
        left: 0,
        width: 0.8,
        endless: false,
        uncertain: [
          { from: 0, to: 1 / 8 },
          { from: 5 / 8, to: 6 / 8 },
          { from: 7 / 8, to: 1 },
        ],
      },
    ],
    [
      "the tail's stretch starts after the body's latest end",
      lane(r(0), r(2, 6), r(4, 7)),
      layout,
      { left: 0.2, width: 0.7, endless: false, uncertain: [{ from: 2 / 7, to: 6 / 7 }, { from: 6 / 7, to: 1 }] },
    ],
    [
      "endless, reaching the axis end",
      lane(r(1), r(2, Infinity), r(2, Infinity)),
      layout,
      { left: 0.1, width: 0.9, endless: true, uncertain: [{ from: 1 / 3, to: 1 }] },
    ],
    [
      "clamped into the axis",
      lane(r(5), r(20)),
      layout,
      { left: 0, width: 1, endless: false, uncertain: [] },
    ],
    [
      "no stretches at width 0",
      lane(r(0, 1), r(0, 0), r(0, 0)),
      { before: 0, after: 1 },
      { left: 0, width: 0, endless: false, uncertain: [] },
    ],
    [
      "an unbounded head starts at the axis start",
      lane(r(0, Infinity), r(1)),
      layout,
      { left: 0, width: 0.3, endless: false, uncertain: [{ from: 0, to: 2 / 3 }] },
    ],
  ];
  it.each(rows)("%s", (_name, extent, onLayout, expected) => {
    const placement = placeExtent(extent, onLayout);
    expect(placement.left).toBeCloseTo(expected.left, 12);
    expect(placement.width).toBeCloseTo(expected.width, 12);
    expect(placement.endless).toBe(expected.endless);
    expect(placement.uncertain.length).toBe(expected.uncertain.length);
    placement.uncertain.forEach((stretch, index) => {
      expect(stretch.from).toBeCloseTo(expected.uncertain[index]!.from, 12);
      expect(stretch.to).toBeCloseTo(expected.uncertain[index]!.to, 12);
    });
    const numbers = [placement.left, placement.width, ...placement.uncertain.flatMap((s) => [s.from, s.to])];
    expect(numbers.every(Number.isFinite)).toBe(true);
  });
});

describe("body edges", () => {
  it.each([
    ["an exact body has both edges", r(4), { start: 0.2, end: 0.6 }],
    ["an uncertain body has only the start", r(3, 4), { start: 0.2 }],
    ["an endless body has only the start", r(4, Infinity), { start: 0.2 }],
    ["an unknown body has only the start", undefined, { start: 0.2 }],
  ])("%s", (_name, body, expected) => expect(bodyEdgesOf({ before: 2, after: 8 }, body)).toEqual(expected));
});

describe("lane layout", () => {
  it("hands each known lane its placement and time placement", () => {
    const first = timed(lane(r(1), r(4), r(6)), 7);
    const second = timed(lane(r(2), r(3)), 8);
    const result = laneLayout([first, undefined, second], r(4));
    expect(result.layout).toEqual({ before: 2, after: 6 });
    expect(result.lanes[1]).toBeUndefined();
    expect(result.lanes[0]).toEqual({
      placement: { left: 1 / 8, width: 7 / 8, endless: false, uncertain: [] },
      time: { timing: 7, placed: { span: 7, bodyStart: 1, onAxis } },
    });
    expect(result.lanes[2]?.time).toEqual({ timing: 8, placed: { span: 5, bodyStart: 2, onAxis } });
    expect(result.bodyStart).toBe(0.25);
    expect(result.bodyEdges).toEqual({ start: 0.25, end: 0.75 });
  });

  it("has no body start without a known lane", () => {
    expect(laneLayout([undefined], undefined).bodyStart).toBeUndefined();
  });

  it("lays a placed container out by its placement's span and body start", () => {
    const result = laneLayout([timed(lane(r(3), r(2)))], r(2), placedAt(10, 4));
    expect(result.layout).toEqual({ before: 4, after: 6 });
    // The head is cut at the placement's body start, so the child's body start sits 3 units in.
    expect(result.lanes[0]?.placement.left).toBeCloseTo(0.1, 12);
    expect(result.lanes[0]?.time.placed?.bodyStart).toBe(3);
    expect(result.bodyStart).toBe(0.4);
  });
});

describe("stage layout", () => {
  const stage = (head: number, body: number, tail = body, more: Partial<LaneExtent> = {}) =>
    timed(lane(r(head), r(body), r(tail), more));
  const endless = (more: Partial<LaneExtent> = {}) => timed(lane(r(0), r(1, Infinity), r(1, Infinity), more));

  it("has none for an endless stage before the last", () => {
    expect(stageLayout([stage(0, 2), endless(), stage(0, 2)], undefined)).toBeUndefined();
  });

  it("lays out an endless last stage", () => {
    const result = stageLayout([stage(0, 2), stage(0, 2), endless({ endlessFrom: 1 })], undefined);
    // 2 × (4 + 1) past the body start of the sequence.
    expect(result?.layout).toEqual({ before: 0, after: 10 });
    expect(result?.stages.map((s) => s.placement.endless)).toEqual([false, false, true]);
    expect(result?.stages[2]?.slot).toEqual({ left: 0.4, width: 0.6 });
  });

  it("hides a stage's head behind the previous body and cuts a tail where the next window begins", () => {
    // Stage 0: body 0..4, tail to 6. Stage 1: head from 3, body 4..6. Stage 2: body 6..8.
    const result = stageLayout([stage(1, 4, 6), stage(1, 2), stage(0, 2)], r(8));
    expect(result?.layout).toEqual({ before: 1, after: 8 });
    const slots = result!.stages.map((s) => [s.slot.left * 9, (s.slot.left + s.slot.width) * 9]);
    // Stage 0 (drawn from its head at -1) is cut where stage 1's window begins, at its body start 4.
    expect(slots[0]![0]).toBeCloseTo(0, 12);
    expect(slots[0]![1]).toBeCloseTo(5, 12);
    expect(slots[1]![0]).toBeCloseTo(5, 12);
    expect(slots[1]![1]).toBeCloseTo(7, 12);
    expect(slots[2]![0]).toBeCloseTo(7, 12);
    expect(slots[2]![1]).toBeCloseTo(9, 12);
    // The placements stay whole: stage 1's head starts at 3 on the sequence's body time.
    expect(result?.stages[1]?.placement.left).toBeCloseTo(4 / 9, 12);
    expect(result?.stages[1]?.time.placed).toEqual({ span: 3, bodyStart: 1, onAxis });
    expect(result?.bodyEdges).toEqual({ start: 1 / 9, end: 1 });
  });

  it("has none when a stage's window is hidden whole", () => {
    // The second stage lasts no time at all.
    expect(stageLayout([stage(0, 2), stage(0, 0), stage(0, 2)], undefined)).toBeUndefined();
  });

  it("makes room for a stage's passes", () => {
    const looping = stage(0, 4, 4, { pass: { head: r(0), length: r(3), tailEnd: r(3) } });
    const result = stageLayout([stage(0, 2), looping], undefined);
    expect(result?.layout).toEqual({ before: 0, after: 11 });
  });

  it("uses a placed container's span and body start", () => {
    const result = stageLayout([stage(0, 2), stage(0, 2)], undefined, placedAt(8, 2));
    expect(result?.layout).toEqual({ before: 2, after: 6 });
    expect(result?.stages[1]?.placement).toEqual({ left: 0.5, width: 0.25, endless: false, uncertain: [] });
    expect(result?.stages[1]?.time.placed?.bodyStart).toBe(0);
  });
});
