import { describe, expect, it } from "vitest";
import type { Extent, TimeBound } from "../../../../src/backend/protocol/answers";
import {
  axisConverter,
  axisDomainOf,
  boundOntoAxis,
  isDomainFree,
  missingTempoMessage,
  throughInstance,
  type AxisDomain,
  type AxisRange,
} from "../../../../src/editors/layout/time_axis";
import { beats, extent, seconds } from "../../../support/document_builder";

// Tempo 1 runs at 100 to 120 bpm, tempo 2 at exactly 60, tempo 3 has no upper bound, tempo 4 no bound at all.
const tempi = {
  "1": { min_bpm: 100, max_bpm: 120 },
  "2": { min_bpm: 60, max_bpm: 60 },
  "3": { min_bpm: 60, max_bpm: null },
  "4": { min_bpm: null, max_bpm: null },
};
const secondsAxis: AxisDomain = { type: "seconds" };
const beatsOf = (tempo: number): AxisDomain => ({ type: "beats", tempo });
const nothing = beats(0, 0);

describe("axis domain", () => {
  const rows: [string, Extent[], AxisDomain][] = [
    ["beats of one tempo", [extent(beats(1, 1), beats(2, 4)), extent(nothing, beats(8, 8))], beatsOf(1)],
    ["one extent in seconds", [extent(beats(1, 1), beats(2, 4)), extent(nothing, seconds(1, 1))], secondsAxis],
    ["beats of two tempi", [extent(beats(1, 1, 1), beats(2, 2, 2))], secondsAxis],
    ["domain-free bounds only", [extent(nothing, seconds(0, null), beats(null, null, 2))], secondsAxis],
    ["no extents", [], secondsAxis],
    // A domain-free bound in seconds does not turn a beats axis into seconds.
    ["beats beside domain-free seconds", [extent(seconds(0, 0), beats(2, 2, 2), seconds(null, null))], beatsOf(2)],
  ];
  it.each(rows)("%s", (_name, extents, expected) => expect(axisDomainOf(extents)).toEqual(expected));

  it("tells domain-free bounds", () => {
    expect([beats(0, null), seconds(null, 0), beats(0, 1), seconds(0.5, null)].map(isDomainFree)).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });
});

describe("bounds onto an axis", () => {
  const rows: [string, TimeBound, AxisDomain, AxisRange][] = [
    ["beats to seconds by the widest range", beats(2, 2, 1), secondsAxis, { min: 1, max: 1.2 }],
    ["seconds to beats by the widest range", seconds(1, 1.2), beatsOf(1), { min: 5 / 3, max: 2.4 }],
    ["beats of the axis tempo stay", beats(3, 5, 1), beatsOf(1), { min: 3, max: 5 }],
    ["beats of another tempo go through seconds", beats(2, 2, 2), beatsOf(1), { min: 10 / 3, max: 4 }],
    ["unbounded stays unbounded", beats(2, null, 1), secondsAxis, { min: 1, max: Infinity }],
    ["a tempo without upper bound may take no time", beats(2, 2, 3), secondsAxis, { min: 0, max: 2 }],
    ["a tempo without bounds", beats(2, 2, 4), secondsAxis, { min: 0, max: 0 }],
    ["seconds onto a tempo without bounds", seconds(0, 2), beatsOf(4), { min: 0, max: Infinity }],
    ["domain-free bounds need no tempo", beats(0, null, 99), beatsOf(1), { min: 0, max: Infinity }],
    ["a tempo missing from the table reads as unbounded", beats(1, 1, 99), secondsAxis, { min: 0, max: 0 }],
  ];
  it.each(rows)("%s", (_name, bound, axis, expected) => {
    const converted = boundOntoAxis(bound, axis, tempi);
    expect(converted.min).toBeCloseTo(expected.min, 12);
    if (expected.max === Infinity) expect(converted.max).toBe(Infinity);
    else expect(converted.max).toBeCloseTo(expected.max, 12);
  });

  it("converts a child two levels down through both instances' tempo maps", () => {
    // The grandchild's tempo 7 is its parent's tempo 5, which is the container's tempo 2 (60 bpm).
    const container = axisConverter(secondsAxis, tempi);
    const child = throughInstance(container, { "5": 2 });
    const grandchild = throughInstance(child, { "7": 5 });
    expect(grandchild(beats(3, 4, 7))).toEqual({ min: 3, max: 4 });
    expect(grandchild(seconds(1, 2))).toEqual({ min: 1, max: 2 });
  });

  it("stops when an instance does not name a tempo of its child's timing", () => {
    const child = throughInstance(axisConverter(secondsAxis, tempi), { "5": 2 });
    expect(() => child(beats(1, 1, 6))).toThrow(new Error(missingTempoMessage));
    expect(missingTempoMessage).toBe("an instance names every tempo of its child's timing");
    // A bound that needs no conversion needs no tempo either.
    expect(child(beats(0, 0, 6))).toEqual({ min: 0, max: 0 });
  });
});
