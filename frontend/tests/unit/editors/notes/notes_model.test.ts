import { describe, expect, it } from "vitest";
import {
  boundaryLines,
  initialScrollTop,
  isBlackPitch,
  keyLabel,
  keyTable,
  noteBox,
  outsideRegions,
  pitchToY,
  velocityBarHeight,
  verticalZoom,
  yToPitch,
  noteInBeats,
  noteInWindow,
  windowAround,
} from "../../../../src/editors/notes/notes_model";

// 10 px per beat with beat 0 at x 56, as a viewport starting at beat -4 with a 16 px margin places it.
const axis = { beatToX: (beat: number) => 56 + beat * 10, pixelsPerBeat: 10 };

describe("pitch and y", () => {
  it.each<[number, number, number, number]>([
    // row height, pitch, y of its row, pitch at the row's last pixel
    [13, 127, 0, 127],
    [13, 64, 819, 64],
    [13, 0, 1651, 0],
    [4, 60, 268, 60],
    [48, 60, 3216, 60],
  ])("at row height %i, pitch %i starts at y %i", (rowHeight, pitch, y) => {
    expect(pitchToY(pitch, rowHeight)).toBe(y);
    expect(yToPitch(y, rowHeight)).toBe(pitch);
    expect(yToPitch(y + rowHeight - 1, rowHeight)).toBe(pitch);
    expect(yToPitch(y + rowHeight, rowHeight)).toBe(pitch - 1);
  });

  it("places a bent pitch on its nearest row", () => {
    expect([pitchToY(60.4, 10), pitchToY(60.6, 10)]).toEqual([670, 660]);
  });
});

describe("keys", () => {
  it.each<[number, boolean, string]>([
    [0, false, "C-1"],
    [1, true, ""],
    [3, true, ""],
    [4, false, ""],
    [6, true, ""],
    [8, true, ""],
    [10, true, ""],
    [11, false, ""],
    [60, false, "C4"],
    [61, true, ""],
    [120, false, "C9"],
    [127, false, ""],
  ])("pitch %i is black: %s, labelled %j", (pitch, black, label) => {
    expect([isBlackPitch(pitch), keyLabel(pitch)]).toEqual([black, label]);
  });

  it("lists 128 keys from the top, with 11 labelled C keys and 53 black keys", () => {
    expect(keyTable).toHaveLength(128);
    expect([keyTable[0]?.pitch, keyTable[127]?.pitch]).toEqual([127, 0]);
    expect(keyTable.filter((key) => key.label !== "")).toHaveLength(11);
    expect(keyTable.filter((key) => key.black)).toHaveLength(53);
  });
});

describe("noteBox", () => {
  it.each<[string, number, number, number, number, { left: number; top: number; width: number; height: number }]>([
    ["an ordinary note", 1, 2, 64, 13, { left: 66, top: 820, width: 19, height: 11 }],
    ["a very short note, kept 3 px wide", 0, 0.01, 64, 13, { left: 56, top: 820, width: 3, height: 11 }],
    ["a zero-length note", 0, 0, 60, 4, { left: 56, top: 269, width: 3, height: 2 }],
    ["a long note before the body", -4, 64, 60, 48, { left: 16, top: 3217, width: 639, height: 46 }],
  ])("draws %s", (_case, start_beats, length_beats, pitch, rowHeight, box) => {
    expect(noteBox({ start_beats, length_beats, pitch }, axis, rowHeight)).toEqual(box);
  });

  it.each([0, 0.5, 1])("stands a velocity bar of %f at 58 px per unit over 3 px", (velocity) => {
    expect(velocityBarHeight(velocity)).toBe(velocity * 58 + 3);
  });
});

describe("the clip's extent", () => {
  const x = axis.beatToX;

  it("shades what lies beyond the head and the tail", () => {
    expect(outsideRegions({ headStart: -2, bodyStart: 0, tailStart: 8, tailEnd: 10 }, x, 300)).toEqual([
      { left: 0, width: 36 },
      { left: 156, width: 144 },
    ]);
    // A tail end past the content's width leaves nothing to shade there.
    expect(outsideRegions({ headStart: 0, bodyStart: 0, tailStart: 8, tailEnd: 40 }, x, 300)[1]?.width).toBe(0);
  });

  it.each<[string, { headStart: number; bodyStart: number; tailStart: number; tailEnd: number }, number[]]>([
    ["a clip with neither head nor tail", { headStart: 0, bodyStart: 0, tailStart: 8, tailEnd: 8 }, [136, 135]],
    ["a tail past the body", { headStart: 0, bodyStart: 0, tailStart: 8, tailEnd: 12 }, [136, 175]],
    ["a head before beat 0", { headStart: -2, bodyStart: 0, tailStart: 8, tailEnd: 8 }, [136, 135, 56, 36]],
    [
      "a body start held after the head, which lies after beat 0",
      { headStart: 1, bodyStart: 2, tailStart: 8, tailEnd: 8 },
      [136, 135, 76],
    ],
  ])("draws boundary lines for %s", (_case, extent, lines) => {
    expect(boundaryLines(extent, x)).toEqual(lines);
  });
});

describe("initialScrollTop", () => {
  // 20 rows of 13 px are visible.
  const height = 260;
  // The pitches the first window shows, from the top.
  const shown = (top: number, rowHeight = 13) => [yToPitch(top, rowHeight), yToPitch(top + height - 1, rowHeight)];

  it.each<[string, number[], [number, number]]>([
    ["an empty roll around pitch 64", [], [74, 55]],
    ["notes in the middle, centred", [60, 64.5], [72, 53]],
    ["notes near pitch 0, slid up into range", [0, 2], [19, 0]],
    ["notes near pitch 127, slid down into range", [126], [127, 108]],
    ["notes spanning more than the window, from their top", [10, 100], [103, 84]],
  ])("shows %s", (_case, pitches, window) => {
    expect(shown(initialScrollTop(pitches, height, 13))).toEqual(window);
  });

  it("never scrolls above the top row", () => {
    expect(initialScrollTop([127], 10_000, 13)).toBe(0);
  });
});

describe("verticalZoom", () => {
  // Anchored 46 px (the header) + 100 px down, where the grid's row at scrollTop + 100 is.
  it.each<[string, number, number, number]>([
    ["in", 13, 1.25, 16.25],
    ["out", 13, 0.8, 10.4],
    ["in at the limit", 48, 1.25, 48],
    ["out at the limit", 4, 0.8, 4],
    ["out past the limit", 5, 0.5, 4],
  ])("zooms %s within 4 to 48 px a row and keeps the anchored pitch", (_case, rowHeight, factor, expected) => {
    const scrollTop = 40 * rowHeight;
    const anchor = 146;
    const pitch = yToPitch(scrollTop + anchor - 46, rowHeight);
    const zoomed = verticalZoom({ rowHeight, scrollTop }, factor, anchor);
    expect(zoomed?.rowHeight).toBe(expected);
    // The anchored pitch's row now starts at the anchor.
    expect(pitchToY(pitch, expected) - (zoomed?.scrollTop ?? 0)).toBeCloseTo(anchor - 46, 9);
  });

  it("does nothing before the rows have a height, and never scrolls above the top", () => {
    expect(verticalZoom({ rowHeight: 0, scrollTop: 0 }, 1.25, 100)).toBeUndefined();
    expect(verticalZoom({ rowHeight: 13, scrollTop: 0 }, 0.8, 400)?.scrollTop).toBe(0);
  });
});

describe("the window of drawn notes", () => {
  // 10 px a beat from x 0; 400 by 260 px visible (20 rows of 13 px); a row and 8 px beyond the view, grown to
  // blocks of 2 rows and 100 px.
  const xToBeat = (x: number) => x / 10;
  it.each<[string, { left: number; top: number }, [number, number, number, number]]>([
    ["at the start", { left: 0, top: 0 }, [127 - 22, 127 + 2, -10, 50]],
    ["scrolled to whole blocks", { left: 200, top: 52 * 13 }, [127 - 74, 127 - 50, 10, 70]],
    ["scrolled within blocks", { left: 250, top: 50.5 * 13 }, [127 - 72, 127 - 48, 20, 70]],
    ["with the view's right edge a few pixels short of a block", { left: 195, top: 51 * 13 }, [127 - 72, 127 - 50, 10, 70]],
  ])("covers the view with a margin %s", (_case, scrolled, [low, high, start, end]) => {
    expect(windowAround(scrolled, 400, 260, 13, xToBeat)).toEqual({
      lowPitch: low,
      highPitch: high,
      startBeat: start,
      endBeat: end,
    });
  });

  it("has none before the view is measured", () => {
    expect(windowAround({ left: 0, top: 0 }, 0, 260, 13, xToBeat)).toBeUndefined();
  });

  it.each<[string, { start_beats: number; length_beats: number; pitch: number }, boolean, boolean]>([
    ["inside", { start_beats: 4, length_beats: 1, pitch: 60 }, true, true],
    ["on another row", { start_beats: 4, length_beats: 1, pitch: 80 }, true, false],
    ["reaching in from before", { start_beats: 0, length_beats: 2.5, pitch: 60 }, true, true],
    ["ending before", { start_beats: 0, length_beats: 1.5, pitch: 60 }, false, false],
    ["starting after", { start_beats: 9, length_beats: 1, pitch: 60 }, false, false],
  ])("tells a note %s", (_case, shape, inBeats, inWindow) => {
    const window = { lowPitch: 50, highPitch: 70, startBeat: 2, endBeat: 8 };
    expect([noteInBeats(shape, window), noteInWindow(shape, window)]).toEqual([inBeats, inWindow]);
  });
});
