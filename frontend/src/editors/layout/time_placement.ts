// The context through which a container hands each nested thumbnail its time placement, so that the
// thumbnail lays itself out on its parent's axis instead of recomputing its ancestors' layouts.
import { createComputed, createContext, createSignal, type Accessor } from "solid-js";
import type { TimePlacement } from "./layouts";

export type TimePlacementValue = Accessor<TimePlacement | undefined>;

// Nothing outside any container: a thumbnail then takes its clip's own timing and fits its own axis.
export const TimePlacementContext = createContext<TimePlacementValue | undefined>(undefined);

function close(a: number, b: number): boolean {
  return a === b || Math.abs(a - b) <= 1e-12 * Math.max(Math.abs(a), Math.abs(b));
}

export function sameTimePlacement(a: TimePlacement | undefined, b: TimePlacement | undefined): boolean {
  if (a === b) return true;
  if (!a || !b || a.timing !== b.timing) return false;
  if (!a.placed || !b.placed) return a.placed === b.placed;
  return (
    a.placed.onAxis === b.placed.onAxis &&
    close(a.placed.span, b.placed.span) &&
    close(a.placed.bodyStart, b.placed.bodyStart)
  );
}

// A time placement to provide to a child: a parent's relayout that leaves the child where it was does not
// reach the child's own layouts. A signal written from a computation rather than a memo: Solid marks every
// computation below a memo whose source changed before any equality check runs, so a memo here would have
// one item's move in a lane mark every nested layout of every item in it; the signal's check comes first.
export function createTimePlacement(read: () => TimePlacement | undefined): TimePlacementValue {
  const [placement, setPlacement] = createSignal<TimePlacement | undefined>(undefined, { equals: sameTimePlacement });
  createComputed(() => setPlacement(read()));
  return placement;
}
