import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import { Marquee } from "../../../../src/editors/common/marquee";
import { type Rect, rectsOverlap } from "../../../../src/editors/common/marquee_model";
import { marqueeSelect } from "../../../../src/editors/common/marquee_select";

afterEach(cleanup);

const pointer = (type: string, clientX: number, clientY: number, shiftKey = false) =>
  new PointerEvent(type, { pointerId: 1, clientX, clientY, shiftKey, cancelable: true });

// Items "a" at (20..40, 20..40) and "b" at (60..80, 20..40) in an element whose box starts at (100, 200).
const items: Record<string, Rect> = {
  a: { x: 20, y: 20, width: 20, height: 20 },
  b: { x: 60, y: 20, width: 20, height: 20 },
};

function gesture(initial: string[], shiftKey = false, at = { x: 110, y: 210 }) {
  const element = document.createElement("div");
  element.getBoundingClientRect = () => DOMRect.fromRect({ x: 100, y: 200, width: 300, height: 100 });
  let selected = new Set(initial);
  const shown: (Rect | undefined)[] = [];
  const cancel = marqueeSelect(pointer("pointerdown", at.x, at.y, shiftKey), element, {
    selected: () => selected,
    setSelected: (ids) => {
      selected = ids;
    },
    hits: (rect) => Object.keys(items).filter((id) => rectsOverlap(rect, items[id] as Rect)),
    show: (rect) => shown.push(rect),
  });
  const send = (type: string, x: number, y: number) => element.dispatchEvent(pointer(type, x, y));
  return { send, cancel, shown, selected: () => [...selected].sort() };
}

describe("marqueeSelect", () => {
  it("selects what the rectangle touches while it moves and hides it at the end", () => {
    const run = gesture(["z"]);
    run.send("pointermove", 145, 230);
    expect(run.selected()).toEqual(["a"]);
    run.send("pointermove", 170, 235);
    expect(run.selected()).toEqual(["a", "b"]);
    run.send("pointermove", 130, 205);
    run.send("pointerup", 130, 205);
    expect(run.selected()).toEqual([]);
    expect(run.shown).toEqual([
      { x: 10, y: 10, width: 35, height: 20 },
      { x: 10, y: 10, width: 60, height: 25 },
      { x: 10, y: 5, width: 20, height: 5 },
      undefined,
    ]);
  });

  it("adds to the selection held at the press with Shift", () => {
    const run = gesture(["z"], true);
    run.send("pointermove", 170, 235);
    expect(run.selected()).toEqual(["a", "b", "z"]);
    run.send("pointermove", 145, 230);
    expect(run.selected()).toEqual(["a", "z"]);
  });

  it.each([
    ["a click clears the selection", false, "pointerup", 3, []],
    ["a click with Shift keeps it", true, "pointerup", 0, ["a", "z"]],
    ["a cancelled pointer keeps it", false, "pointercancel", 0, ["a", "z"]],
  ])("%s", (_name, shiftKey, ending, moveBy, expected) => {
    const run = gesture(["a", "z"], shiftKey);
    run.send("pointermove", 110 + moveBy, 210);
    run.send(ending, 110 + moveBy, 210);
    expect(run.selected()).toEqual(expected);
    expect(run.shown).toEqual([undefined]);
  });

  it("is cancelled by its owner, leaving the selection and hiding the rectangle", () => {
    const run = gesture(["z"]);
    run.send("pointermove", 145, 230);
    run.cancel();
    run.send("pointerup", 110, 210);
    expect(run.selected()).toEqual(["a"]);
    expect(run.shown.at(-1)).toBeUndefined();
  });
});

describe("Marquee", () => {
  it("draws the rectangle with the editor's class, and nothing without one", () => {
    const { container, unmount } = render(() => (
      <Marquee rect={{ x: 5, y: 6, width: 7, height: 8 }} class="notes-marquee" />
    ));
    const drawn = container.querySelector<HTMLElement>(".marquee");
    expect([drawn?.className, drawn?.style.left, drawn?.style.top, drawn?.style.width, drawn?.style.height]).toEqual([
      "marquee notes-marquee",
      "5px",
      "6px",
      "7px",
      "8px",
    ]);
    unmount();
    const empty = render(() => <Marquee rect={undefined} />);
    expect(empty.container.innerHTML).toBe("");
  });
});
