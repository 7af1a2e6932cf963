// Packs items that may overlap in time into rows (stage windows, timeline items) and trims each item's
// visible window so that no head covers an earlier body and no tail runs under a later item. Pure.

export interface PackItem<Id extends string | number = string> {
  id: Id;
  // The body start; `from` and `to` are the whole window drawn, head and tail included.
  start: number;
  bodyEnd: number;
  from: number;
  to: number;
}

export interface PackedItem<Id extends string | number = string> extends PackItem<Id> {
  row: number;
  // The row count of the item's cluster.
  rows: number;
}

export interface Packing<Id extends string | number = string> {
  // In packing order, with `from` and `to` trimmed.
  items: PackedItem<Id>[];
  rows: number;
}

// Bodies that meet within this much are taken as touching, not overlapping.
const touching = 0.000001;

function byStart<Id extends string | number>(a: PackItem<Id>, b: PackItem<Id>): number {
  if (a.start !== b.start) return a.start < b.start ? -1 : 1;
  if (a.bodyEnd !== b.bodyEnd) return a.bodyEnd < b.bodyEnd ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

// Each item's band of its cluster's height, [top, bottom), worked out once rather than for every pair.
function bandsOf(packed: readonly PackedItem<string | number>[]): { top: Float64Array; bottom: Float64Array } {
  const top = new Float64Array(packed.length);
  const bottom = new Float64Array(packed.length);
  packed.forEach((item, index) => {
    top[index] = item.row / item.rows;
    bottom[index] = (item.row + 1) / item.rows;
  });
  return { top, bottom };
}

export function packRows<Id extends string | number>(items: readonly PackItem<Id>[]): Packing<Id> {
  const sorted = [...items].sort(byStart);
  const packed: PackedItem<Id>[] = [];
  let rows = 1;
  let rowEnds: number[] = [];
  let cluster: PackedItem<Id>[] = [];
  const closeCluster = () => {
    for (const item of cluster) item.rows = rowEnds.length;
    rows = Math.max(rows, rowEnds.length);
  };
  for (const item of sorted) {
    if (rowEnds.every((end) => end <= item.start + touching)) {
      closeCluster();
      rowEnds = [];
      cluster = [];
    }
    let row = rowEnds.findIndex((end) => end <= item.start + touching);
    if (row < 0) row = rowEnds.length;
    rowEnds[row] = item.bodyEnd;
    // Fields named rather than spread: spreading is many times slower here, and this runs for every item of
    // a timeline lane whenever one of them moves.
    const { id, start, bodyEnd, from, to } = item;
    const placed: PackedItem<Id> = { id, start, bodyEnd, from, to, row, rows: 0 };
    cluster.push(placed);
    packed.push(placed);
  }
  closeCluster();

  const { top, bottom } = bandsOf(packed);
  const bandsMeet = (a: number, b: number) => top[a]! < bottom[b]! && top[b]! < bottom[a]!;
  for (let i = 0; i < packed.length; i++) {
    const item = packed[i]!;
    for (let j = 0; j < i; j++) {
      const earlier = packed[j]!;
      if (bandsMeet(j, i)) item.from = Math.max(item.from, Math.min(earlier.bodyEnd, item.start));
    }
  }
  for (let i = 0; i < packed.length; i++) {
    const item = packed[i]!;
    for (let k = i + 1; k < packed.length; k++) {
      const later = packed[k]!;
      if (bandsMeet(i, k)) item.to = Math.min(item.to, later.from);
    }
  }
  return { items: packed, rows };
}
