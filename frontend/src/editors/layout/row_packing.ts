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

// The distinct bands, [top, bottom) of a cluster's height, and which one each packed item takes: clusters of
// the same row count share them, so there are far fewer bands than items.
function bandsOf(packed: readonly PackedItem<string | number>[]) {
  const top: number[] = [];
  const bottom: number[] = [];
  const indexOf = new Map<number, number>();
  const bandOf = packed.map((item) => {
    const key = item.rows * (packed.length + 1) + item.row;
    let index = indexOf.get(key);
    if (index === undefined) {
      index = top.length;
      indexOf.set(key, index);
      top.push(item.row / item.rows);
      bottom.push((item.row + 1) / item.rows);
    }
    return index;
  });
  return { top, bottom, bandOf };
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

  // An item's window is trimmed against every item whose band meets its own: `from` raised to the latest body
  // end before it, `to` lowered to the earliest trimmed `from` after it. Keeping the latest and earliest per
  // band makes that one pass each way instead of one per pair of items.
  const { top, bottom, bandOf } = bandsOf(packed);
  const meet = (a: number, b: number) => top[a]! < bottom[b]! && top[b]! < bottom[a]!;
  const latestBodyEnd = top.map(() => -Infinity);
  for (let i = 0; i < packed.length; i++) {
    const item = packed[i]!;
    const band = bandOf[i]!;
    for (let other = 0; other < top.length; other++) {
      if (latestBodyEnd[other]! > -Infinity && meet(other, band)) {
        item.from = Math.max(item.from, Math.min(latestBodyEnd[other]!, item.start));
      }
    }
    latestBodyEnd[band] = Math.max(latestBodyEnd[band]!, item.bodyEnd);
  }
  const earliestFrom = top.map(() => Infinity);
  for (let i = packed.length - 1; i >= 0; i--) {
    const item = packed[i]!;
    const band = bandOf[i]!;
    for (let other = 0; other < top.length; other++) {
      if (earliestFrom[other]! < Infinity && meet(band, other)) item.to = Math.min(item.to, earliestFrom[other]!);
    }
    earliestFrom[band] = Math.min(earliestFrom[band]!, item.from);
  }
  return { items: packed, rows };
}
