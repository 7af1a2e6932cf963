// What the tree decides without the page: the order rows are shown in, how a click changes the selection, and
// where in a row a dragged row would land.

export interface TreeNode {
  id: string;
  children?: TreeNode[];
}

export type DropPosition = "before" | "after" | "inside";

export interface DropTarget {
  id: string;
  position: DropPosition;
}

export function hasChildren(node: TreeNode): boolean {
  return (node.children?.length ?? 0) > 0;
}

// Depth first; a node's children follow it only while it is expanded.
export function visibleOrder(roots: readonly TreeNode[], isExpanded: (id: string) => boolean): string[] {
  const order: string[] = [];
  const walk = (nodes: readonly TreeNode[]) => {
    for (const node of nodes) {
      order.push(node.id);
      if (hasChildren(node) && isExpanded(node.id)) walk(node.children ?? []);
    }
  };
  walk(roots);
  return order;
}

export interface ClickModifiers {
  // Ctrl or Meta.
  toggle: boolean;
  // Shift.
  range: boolean;
}

export interface ClickResult {
  selection: string[];
  anchor: string;
}

// A click on `clicked` with the current selection, visible order and anchor. A range runs from the anchor (or
// the first selected row when the anchor is not selected) to the clicked row; when either end is out of view
// the click falls back to a plain or toggling one.
export function clickSelection(
  selection: readonly string[],
  order: readonly string[],
  anchor: string | undefined,
  clicked: string,
  modifiers: ClickModifiers,
): ClickResult {
  if (modifiers.range) {
    const from = anchor !== undefined && selection.includes(anchor) ? anchor : selection[0];
    const start = from === undefined ? -1 : order.indexOf(from);
    const end = order.indexOf(clicked);
    if (from !== undefined && start >= 0 && end >= 0) {
      const range = start <= end ? order.slice(start, end + 1) : order.slice(end, start + 1).reverse();
      if (!modifiers.toggle) return { selection: range, anchor: from };
      return { selection: [...selection, ...range.filter((id) => !selection.includes(id))], anchor: from };
    }
  }
  if (modifiers.toggle) {
    const selected = selection.includes(clicked);
    return {
      selection: selected ? selection.filter((id) => id !== clicked) : [...selection, clicked],
      anchor: clicked,
    };
  }
  return { selection: [clicked], anchor: clicked };
}

// Where in a row, by the fraction of its height from the top, a drop lands: quarters when rows may be dropped
// inside it, halves otherwise.
export function positionInRow(fraction: number, canDropInto: boolean): DropPosition {
  if (canDropInto) {
    if (fraction < 0.25) return "before";
    if (fraction > 0.75) return "after";
    return "inside";
  }
  return fraction < 0.5 ? "before" : "after";
}

// The pointer must travel this far (in CSS pixels) before a press becomes a drag.
export const dragThreshold = 5;

export function reachesThreshold(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= dragThreshold;
}
