import { describe, expect, it } from "vitest";
import {
  clampLaneShift,
  copiedItems,
  dragBase,
  laneDeleteMessage,
  laneShiftBounds,
  laneUnderPointer,
  movedItems,
  passesItemThreshold,
  pressSelection,
} from "../../../../src/editors/timeline/timeline_editing_model";

describe("pressSelection", () => {
  it.each<[string, string[], boolean, string[]]>([
    ["an unselected item alone", ["b"], false, ["a"]],
    ["a selected item keeps the group", ["a", "b"], false, ["a", "b"]],
    ["Shift adds an unselected item", ["b"], true, ["b", "a"]],
    ["Shift on a selected item keeps it until the release", ["a", "b"], true, ["a", "b"]],
  ])("%s", (_case, selected, shift, expected) => {
    expect([...pressSelection(new Set(selected), "a", shift)]).toEqual(expected);
  });
});

describe("item drag geometry", () => {
  const lanes = [
    { items: [{ instance: "a", position: 0 }, { instance: "x", position: 2 }] },
    { items: [] },
    { items: [{ instance: "b", position: 4 }] },
    { items: [] },
  ];

  it("takes the selected items that stand on lanes, in lane order, and bounds the group to the lanes", () => {
    const base = dragBase(lanes, new Set(["b", "a", "gone"]));
    expect(base).toEqual([
      { instance: "a", lane: 0, position: 0 },
      { instance: "b", lane: 2, position: 4 },
    ]);
    const bounds = laneShiftBounds(base, 4);
    expect(bounds).toEqual({ up: 0, down: 1 });
    expect([-2, 0, 1, 3].map((shift) => clampLaneShift(shift, bounds))).toEqual([0, 0, 1, 1]);
    expect(laneShiftBounds(dragBase(lanes, new Set(["b"])), 4)).toEqual({ up: 2, down: 1 });
  });

  it.each<[string, number, number | undefined]>([
    ["above the lanes: the first", 50, 0],
    ["in the second lane", 200, 1],
    ["on the edge between two lanes: the lower", 180, 1],
    ["over the filler", 350, undefined],
    ["below everything", 400, undefined],
  ])("finds the lane under the pointer %s", (_case, y, expected) => {
    // Three lanes of 80 px from y 100, then the filler to 382.
    expect(laneUnderPointer([180, 260, 340, 382], y, 3)).toBe(expected);
  });

  it("places every item by the same offset and gives each copy its fresh id", () => {
    const base = dragBase(lanes, new Set(["a", "b"]));
    const moves = movedItems(base, ["l0", "l1", "l2", "l3"], { laneShift: 1, beats: -0.5 });
    expect(moves).toEqual([
      { instance: "a", lane: "l1", beats: -0.5 },
      { instance: "b", lane: "l3", beats: 3.5 },
    ]);
    expect(copiedItems(moves, new Map([["a", "a2"], ["b", "b2"]]))).toEqual([
      { instance: "a2", original: "a", lane: "l1", beats: -0.5 },
      { instance: "b2", original: "b", lane: "l3", beats: 3.5 },
    ]);
  });

  it("counts a press as a drag only past 3 px", () => {
    expect([passesItemThreshold(3, 0), passesItemThreshold(2.2, 2.2), passesItemThreshold(0, -3.1)]).toEqual([
      false,
      true,
      true,
    ]);
  });
});

describe("laneDeleteMessage", () => {
  it.each([
    [1, '"Drums" holds 1 clip. Deleting the lane removes them from the timeline.'],
    [2, '"Drums" holds 2 clips. Deleting the lane removes them from the timeline.'],
  ])("counts %i", (count, expected) => {
    expect(laneDeleteMessage("Drums", count)).toBe(expected);
  });
});
