import { describe, expect, it } from "vitest";
import {
  contentWidth,
  initialExtension,
  rangeEnd,
  rangeStart,
  wheelOvershoot,
} from "../../../../src/editors/common/beat_viewport_model";

describe("viewport range", () => {
  it.each([
    ["nothing reached", { start: 0, end: 0 }, initialExtension, -4],
    ["a note before beat -4", { start: -5, end: 0 }, initialExtension, -8],
    ["an extension further left", { start: 0, end: 0 }, { start: -6.5, end: -Infinity }, -6.5],
  ])("starts at whole bars, never after -4: %s", (_name, reached, extension, expected) => {
    expect(rangeStart(reached, extension)).toBe(expected);
  });

  const end = (change: Partial<Parameters<typeof rangeEnd>[0]>) =>
    rangeEnd({
      start: -4,
      bodyEnd: 16,
      reached: { start: 0, end: 0 },
      extension: initialExtension,
      pixelsPerBeat: 0,
      scrollLeft: 0,
      viewportWidth: 500,
      edgeMargin: 16,
      ...change,
    });

  it.each([
    ["the body and 8 beats", {}, 24],
    ["the bar after what is reached", { reached: { start: 0, end: 29 } }, 36],
    ["the extension", { extension: { start: -4, end: 50 } }, 50],
    // -4 + (0 + 500 - 32) / 10 = 42.8 reaches past the base end of 24.
    ["the visible edge", { pixelsPerBeat: 10 }, 42.8],
    ["the visible edge after scrolling", { pixelsPerBeat: 10, scrollLeft: 100 }, 52.8],
    ["the base when the view is short", { pixelsPerBeat: 100 }, 24],
  ])("ends at %s", (_name, change, expected) => {
    expect(end(change)).toBeCloseTo(expected, 12);
  });

  it("is as wide as its beats plus both margins", () => {
    expect(contentWidth(-4, 24, 10, 16)).toBe(312);
  });
});

describe("sideways wheel", () => {
  const scroll = (scrollLeft: number) => ({ scrollLeft, scrollWidth: 1000, clientWidth: 546 });

  it("grows the range left by the overshoot at scroll 0", () => {
    expect(wheelOvershoot(scroll(0), -30, -4, initialExtension, 10, 500, 16)).toEqual({
      extension: { start: -7, end: -Infinity },
      scrollLeft: 0,
    });
  });

  it("grows the range right past the end of the content", () => {
    // The most the element scrolls is 454; 464 overshoots by 10 px.
    expect(wheelOvershoot(scroll(450), 14, -4, { start: -4, end: 30 }, 10, 500, 16)).toEqual({
      extension: { start: -4, end: -4 + (464 + 468) / 10 },
      scrollLeft: 464,
    });
  });

  it("only scrolls within the content", () => {
    expect(wheelOvershoot(scroll(100), -30, -4, initialExtension, 10, 500, 16)).toEqual({
      extension: undefined,
      scrollLeft: 70,
    });
  });
});
