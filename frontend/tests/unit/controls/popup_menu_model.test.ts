import { describe, expect, it } from "vitest";
import {
  menuPositionFor,
  nextEnabled,
  placeAtPoint,
  placeBesideTrigger,
  typesCharacter,
} from "../../../src/controls/popup_menu_model";

const window = { width: 800, height: 600 };
const panel = { width: 200, height: 100 };

describe("placeAtPoint", () => {
  it.each([
    ["inside the window", { x: 50, y: 60 }, { x: 50, y: 60 }],
    ["at the bottom-right corner", { x: 800, y: 600 }, { x: 592, y: 492 }],
    ["above and left of the window", { x: -30, y: -5 }, { x: 8, y: 8 }],
  ])("places a panel opened %s", (_, at, expected) => {
    expect(placeAtPoint(at, panel, window)).toEqual(expected);
  });

  it("keeps a panel larger than the window at the margin from the left and top", () => {
    expect(placeAtPoint({ x: 300, y: 300 }, { width: 900, height: 700 }, window)).toEqual({ x: 8, y: 8 });
  });
});

describe("placeBesideTrigger", () => {
  const trigger = (left: number, right: number, top: number) => ({ left, right, top, bottom: top + 20 });
  it.each([
    ["right of a trigger with room", trigger(100, 300, 50), { x: 300, y: 45 }],
    // 592 + 200 + 8 = 800 still fits; one pixel more does not.
    ["right when it fits exactly", trigger(400, 592, 50), { x: 592, y: 45 }],
    ["left when one pixel short", trigger(400, 593, 50), { x: 200, y: 45 }],
    ["pushed up from the bottom edge", trigger(100, 300, 580), { x: 300, y: 492 }],
  ])("places a submenu %s", (_, edges, expected) => {
    expect(placeBesideTrigger(edges, panel, 5, window)).toEqual(expected);
  });
});

describe("menuPositionFor", () => {
  const element = { left: 40, right: 140, top: 10, bottom: 30 };
  it.each([
    ["a pointer's position", { x: 5, y: 7 }, element, { x: 5, y: 7 }],
    ["the element's bottom-left for a keyboard event", { x: 0, y: 0 }, element, { x: 40, y: 30 }],
    ["(0, 0) without an element", { x: 0, y: 0 }, undefined, { x: 0, y: 0 }],
  ])("opens at %s", (_, client, target, expected) => {
    expect(menuPositionFor(client, target)).toEqual(expected);
  });
});

describe("nextEnabled", () => {
  it.each([
    ["down from before the first", [true, false, true], -1, 1, 0],
    ["up from before the first", [true, false, true], -1, -1, 2],
    ["down over a disabled entry", [true, false, true], 0, 1, 2],
    ["down wrapping past the last", [true, false, true], 2, 1, 0],
    ["up wrapping past the first", [false, true, true], 1, -1, 2],
    ["to itself when alone", [false, true, false], 1, 1, 1],
    ["nowhere when all are disabled", [false, false], 0, 1, undefined],
    ["nowhere in an empty panel", [], -1, 1, undefined],
  ] as const)("moves %s", (_, enabled, from, step, expected) => {
    expect(nextEnabled(enabled, from, step)).toBe(expected);
  });
});

describe("typesCharacter", () => {
  const key = (key: string, modifiers: Partial<Record<"metaKey" | "ctrlKey" | "altKey", boolean>> = {}) => ({
    key,
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    ...modifiers,
  });
  it.each([
    ["a letter", key("a"), true],
    ["an accented letter", key("é"), true],
    ["a named key", key("ArrowDown"), false],
    ["a space", key(" "), false],
    ["a letter with Ctrl", key("a", { ctrlKey: true }), false],
    ["a letter with Alt", key("a", { altKey: true }), false],
    ["a letter with Meta", key("a", { metaKey: true }), false],
  ])("counts %s", (_, event, expected) => {
    expect(typesCharacter(event)).toBe(expected);
  });
});
