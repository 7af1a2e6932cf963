import { describe, expect, it } from "vitest";
import type { Note } from "../../../../src/editors/models/cores";
import {
  hasMovedNotes,
  isDoubleClick,
  marqueeHits,
  movedPlacement,
  oneTick,
  pitchOffset,
  resizedLength,
  resizedStart,
  selectionAtPress,
  selectionForHandle,
  toggled,
  velocityAt,
} from "../../../../src/editors/notes/notes_editing_model";

// 10 px per beat with beat 0 at x 56.
const axis = { beatToX: (beat: number) => 56 + beat * 10, pixelsPerBeat: 10 };
const sorted = (ids: Iterable<string>) => [...ids].sort();

describe("double click", () => {
  const first = { time: 1000, x: 100, y: 50 };
  it.each<[string, { time: number; x: number; y: number } | undefined, boolean]>([
    ["a second press at once at the same place", { time: 1200, x: 100, y: 50 }, true],
    ["a press 400 ms later and 4 px away", { time: 1400, x: 104, y: 50 }, true],
    ["a press 401 ms later", { time: 1401, x: 100, y: 50 }, false],
    ["a press 3 px across and 3 px down (4.2 px away)", { time: 1100, x: 103, y: 53 }, false],
    ["the first press", undefined, false],
  ])("%s", (_case, second, expected) => {
    expect(second ? isDoubleClick(first, second) : isDoubleClick(undefined, first)).toBe(expected);
  });
});

describe("selection at a press", () => {
  it.each<[string, string[], boolean, string[], boolean]>([
    ["a press on a selected note keeps the selection", ["a", "b"], false, ["a", "b"], false],
    ["a Shift press on a selected note marks it to go on a click", ["a", "b"], true, ["a", "b"], true],
    ["a Shift press on an unselected note adds it", ["b"], true, ["a", "b"], false],
    ["a press on an unselected note selects it alone", ["b"], false, ["a"], false],
  ])("%s", (_case, selected, shift, expected, deselectOnClick) => {
    const result = selectionAtPress(new Set(selected), "a", shift);
    expect([sorted(result.selected), result.deselectOnClick]).toEqual([expected, deselectOnClick]);
  });

  it("gives handles the note's own selection unless it is selected, and toggles one note", () => {
    expect(sorted(selectionForHandle(new Set(["a", "b"]), "a"))).toEqual(["a", "b"]);
    expect(sorted(selectionForHandle(new Set(["b"]), "a"))).toEqual(["a"]);
    expect([sorted(toggled(new Set(["a", "b"]), "a")), sorted(toggled(new Set(["b"]), "a"))]).toEqual([
      ["b"],
      ["a", "b"],
    ]);
  });
});

describe("moving", () => {
  it.each<[number, number, number]>([
    // pointer's vertical offset, row height, rows moved up (negative) or down
    [0, 13, 0],
    [6, 13, 0],
    [7, 13, 1],
    [-20, 13, -2],
    [-26, 13, -2],
  ])("an offset of %i px at %i px a row is %i rows", (deltaY, rowHeight, rows) => {
    expect(pitchOffset(deltaY, rowHeight) + 0).toBe(rows);
  });

  it.each<[number, number, number]>([
    [60, -2, 62],
    [127, -1, 127],
    [126, -5, 127],
    [1, 3, 0],
  ])("a note at pitch %i moved by %i rows lands on %i", (pitch, rows, expected) => {
    expect(movedPlacement({ start_beats: 2, pitch }, -1.5, rows)).toEqual({ start_beats: 0.5, pitch: expected });
  });

  it("counts a move only beyond 3 px", () => {
    expect([hasMovedNotes(3, 0), hasMovedNotes(0, -3), hasMovedNotes(2.2, 2.2), hasMovedNotes(0, 3.01)]).toEqual([
      false,
      false,
      true,
      true,
    ]);
  });
});

describe("resizing", () => {
  it.each<[number, number, number]>([
    [1, 0.5, 1.5],
    [1, -0.75, 0.25],
    [1, -1, oneTick],
    [1, -8, oneTick],
  ])("the end of a %f beat note moved by %f gives %f", (length, delta, expected) => {
    expect(resizedLength(length, delta)).toBe(expected);
  });

  it.each<[number, number, number]>([
    [-0.5, 1.5, 3],
    [0.5, 2.5, 3],
    [1.5, 3 - oneTick, 3],
    [4, 3 - oneTick, 3],
  ])("a start moved by %f lands on %f and keeps the end at %f", (delta, start, end) => {
    const resized = resizedStart({ start_beats: 2, length_beats: 1 }, delta);
    expect(resized.start_beats).toBe(start);
    expect(resized.start_beats + resized.length_beats).toBeCloseTo(end, 12);
    expect(resized.length_beats).toBeGreaterThanOrEqual(oneTick);
  });
});

describe("velocity under the pointer", () => {
  it.each<[number, number]>([
    [100, 1],
    [116, 0.75],
    [132, 0.5],
    [162.72, 0.02],
    [164, 0.02],
    [80, 1],
  ])("at y %f in an area from 100, 64 px high, is %f", (y, expected) => {
    expect(velocityAt(y, 100, 64)).toBeCloseTo(expected, 12);
  });
});

describe("marquee hits", () => {
  const note = (id: string, start_beats: number, pitch: number, length_beats = 1): Note => ({
    id,
    start_beats,
    length_beats,
    pitch,
    velocity: 0.5,
  });
  // Pitch 127 is the row from y 0 to 10; beat 0 to 1 runs from x 56 to 66.
  const notes = [note("a", 0, 127), note("b", 2, 126), note("tiny", 4, 127, 0.01)];

  it.each<[string, { x: number; y: number; width: number; height: number }, string[]]>([
    ["a rectangle over a note's row and beats", { x: 60, y: 2, width: 2, height: 2 }, ["a"]],
    ["one across both rows", { x: 60, y: 5, width: 20, height: 10 }, ["a", "b"]],
    ["one touching a box's edge only", { x: 66, y: 0, width: 10, height: 10 }, []],
    ["one over a very short note's whole length", { x: 96, y: 0, width: 0.2, height: 10 }, ["tiny"]],
    ["one over empty rows", { x: 56, y: 30, width: 100, height: 10 }, []],
  ])("%s", (_case, rect, expected) => {
    expect(marqueeHits(notes, rect, axis, 10)).toEqual(expected);
  });
});
