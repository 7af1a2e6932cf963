import { describe, expect, it } from "vitest";
import {
  clickSelection,
  positionInRow,
  reachesThreshold,
  type TreeNode,
  visibleOrder,
} from "../../../../src/controls/tree/tree_model";

// a (b (c), d), e (f)
const roots: TreeNode[] = [
  {
    id: "a",
    children: [{ id: "b", children: [{ id: "c" }] }, { id: "d" }],
  },
  { id: "e", children: [{ id: "f" }] },
  { id: "g", children: [] },
];

describe("visibleOrder", () => {
  it.each([
    ["nothing expanded", [], ["a", "e", "g"]],
    ["the top folder", ["a"], ["a", "b", "d", "e", "g"]],
    ["a folder inside a collapsed one stays hidden", ["b"], ["a", "e", "g"]],
    ["nested folders", ["a", "b", "e"], ["a", "b", "c", "d", "e", "f", "g"]],
    ["an empty children list shows nothing", ["g"], ["a", "e", "g"]],
  ])("%s", (_, expanded, order) => {
    expect(visibleOrder(roots, (id) => expanded.includes(id))).toEqual(order);
  });
});

describe("clickSelection", () => {
  const order = ["a", "b", "c", "d", "e"];
  const none = { toggle: false, range: false };
  const shift = { toggle: false, range: true };
  const ctrl = { toggle: true, range: false };
  const ctrlShift = { toggle: true, range: true };
  it.each([
    ["a plain click selects the row alone", ["a", "c"], "a", "d", none, ["d"], "d"],
    ["Shift with an empty selection selects the row alone", [], undefined, "c", shift, ["c"], "c"],
    ["Shift selects from the anchor down", ["b"], "b", "d", shift, ["b", "c", "d"], "b"],
    ["Shift selects from the anchor up, listed from the anchor", ["d"], "d", "b", shift, ["d", "c", "b"], "d"],
    ["Shift without a selected anchor starts at the first selected", ["c", "a"], "e", "d", shift, ["c", "d"], "c"],
    ["Shift with the anchor collapsed out of view selects the row alone", ["x"], "x", "c", shift, ["c"], "c"],
    ["Shift onto a hidden row selects it alone", ["b"], "b", "x", shift, ["x"], "x"],
    ["Ctrl adds a row", ["a"], "a", "c", ctrl, ["a", "c"], "c"],
    ["Ctrl removes a selected row", ["a", "c"], "a", "a", ctrl, ["c"], "a"],
    ["Ctrl+Shift adds the range to the selection", ["e", "b"], "b", "d", ctrlShift, ["e", "b", "c", "d"], "b"],
    ["Ctrl+Shift with no range toggles the row", [], undefined, "d", ctrlShift, ["d"], "d"],
  ] as const)("%s", (_, selection, anchor, clicked, modifiers, expected, expectedAnchor) => {
    expect(clickSelection(selection, order, anchor, clicked, modifiers)).toEqual({
      selection: expected,
      anchor: expectedAnchor,
    });
  });
});

describe("positionInRow", () => {
  it.each([
    [0.1, true, "before"],
    [0.25, true, "inside"],
    [0.5, true, "inside"],
    [0.75, true, "inside"],
    [0.8, true, "after"],
    [0.1, false, "before"],
    [0.49, false, "before"],
    [0.5, false, "after"],
    [0.9, false, "after"],
  ] as const)("%d of the row with drops inside %s is %s", (fraction, into, position) => {
    expect(positionInRow(fraction, into)).toBe(position);
  });

  it("starts a drag at 5 px and not before", () => {
    expect([reachesThreshold(4, 0), reachesThreshold(3, 4), reachesThreshold(3, 3.9)]).toEqual([false, true, false]);
  });
});
