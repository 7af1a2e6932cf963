// Where a dragged list item would land and where the insertion line goes; no Solid, no DOM.

export type Axis = "x" | "y";

// A box in viewport pixels, as an element's bounding box gives it.
export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

// The distance a press must travel before it is a drag rather than a click.
export const dragThreshold = 5;

export function startsDrag(start: { x: number; y: number }, at: { x: number; y: number }): boolean {
  return Math.hypot(at.x - start.x, at.y - start.y) >= dragThreshold;
}

export interface ReorderTarget {
  // The index the dragged item has after the move.
  to: number;
  line: Box;
}

// The drop target of the item at `from` with the pointer at `pointer`, given the items' boxes in list order;
// undefined when the pointer is beyond the list or the drop would leave the item where it is.
export function reorderTarget(
  items: readonly Box[],
  axis: Axis,
  pointer: { x: number; y: number },
  from: number,
): ReorderTarget | undefined {
  const start = (box: Box) => (axis === "y" ? box.top : box.left);
  const end = (box: Box) => (axis === "y" ? box.bottom : box.right);
  const crossStart = (box: Box) => (axis === "y" ? box.left : box.top);
  const crossEnd = (box: Box) => (axis === "y" ? box.right : box.bottom);
  const at = axis === "y" ? pointer.y : pointer.x;
  const first = items[0];
  const last = items[items.length - 1];
  if (!first || !last || at < start(first) || at > end(last)) return undefined;

  let insertion = items.findIndex((box) => (start(box) + end(box)) / 2 > at);
  if (insertion < 0) insertion = items.length;
  if (insertion === from || insertion === from + 1) return undefined;

  const before = items[insertion - 1];
  const after = items[insertion];
  const position =
    before && after ? (end(before) + start(after)) / 2 : after ? start(after) - 2 : end(before ?? last) + 2;
  const neighbours = [before, after].filter((box): box is Box => box !== undefined);
  const lineCrossStart = Math.min(...neighbours.map(crossStart));
  const lineCrossEnd = Math.max(...neighbours.map(crossEnd));
  const line =
    axis === "y"
      ? { left: lineCrossStart, right: lineCrossEnd, top: position - 1, bottom: position + 1 }
      : { left: position - 1, right: position + 1, top: lineCrossStart, bottom: lineCrossEnd };
  return { to: insertion > from ? insertion - 1 : insertion, line };
}
