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

// A packing with what packing the same items again after a few of them changed starts from.
export interface RowPacker<Id extends string | number = string> {
  packing: Packing<Id>;
  // The items as given, and in packing order.
  given: readonly PackItem<Id>[];
  sorted: readonly PackItem<Id>[];
  // Per packing position: whether a cluster opens there.
  opens: readonly boolean[];
}

// Bodies that meet within this much are taken as touching, not overlapping.
const touching = 0.000001;

// Past this many changed items, sorting them all again costs no more than placing each changed one.
const fewChanged = 4;

function byStart<Id extends string | number>(a: PackItem<Id>, b: PackItem<Id>): number {
  if (a.start !== b.start) return a.start < b.start ? -1 : 1;
  if (a.bodyEnd !== b.bodyEnd) return a.bodyEnd < b.bodyEnd ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

export function packRows<Id extends string | number>(items: readonly PackItem<Id>[]): Packing<Id> {
  return repackRows(undefined, items).packing;
}

// The places of `items` that hold another object than `given` did, or nothing when the count differs or
// many changed.
function changedPlaces<Id extends string | number>(
  given: readonly PackItem<Id>[],
  items: readonly PackItem<Id>[],
): number[] | undefined {
  if (given.length !== items.length) return undefined;
  const changed: number[] = [];
  for (let i = 0; i < items.length; i++) {
    if (items[i] === given[i]) continue;
    if (changed.length === fewChanged) return undefined;
    changed.push(i);
  }
  return changed;
}

// The earlier packing order with the changed items taken out and put back where they now sort.
function resorted<Id extends string | number>(
  previous: RowPacker<Id>,
  items: readonly PackItem<Id>[],
  changed: readonly number[],
): PackItem<Id>[] {
  const sorted = previous.sorted.slice();
  for (const place of changed) sorted.splice(sorted.indexOf(previous.given[place]!), 1);
  for (const place of changed) {
    const item = items[place]!;
    let low = 0;
    let high = sorted.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (byStart(sorted[middle]!, item) < 0) low = middle + 1;
      else high = middle;
    }
    sorted.splice(low, 0, item);
  }
  return sorted;
}

// Packs `items`; given the packer of an earlier packing whose unchanged items are the very same objects in
// the same places, only the clusters from the first changed packing position to where the two packings
// open a cluster at the same item again are packed anew, and every packed item that comes out the same is
// the earlier object. Items added, removed or many changed are all packed anew.
export function repackRows<Id extends string | number>(
  previous: RowPacker<Id> | undefined,
  items: readonly PackItem<Id>[],
): RowPacker<Id> {
  const changed = previous ? changedPlaces(previous.given, items) : undefined;
  const old = changed ? previous : undefined;
  const sorted = old ? resorted(old, items, changed!) : [...items].sort(byStart);
  const count = sorted.length;
  // Positions before `first` and after `last` hold the same items as in the earlier packing.
  let first = 0;
  let last = count - 1;
  if (old) {
    while (first < count && sorted[first] === old.sorted[first]) first++;
    if (first === count) return { ...old, given: items };
    while (sorted[last] === old.sorted[last]) last--;
  }

  const row: number[] = new Array<number>(count);
  const rows: number[] = new Array<number>(count);
  const opens: boolean[] = new Array<boolean>(count);
  const keep = (at: number) => {
    const before = old!.packing.items[at]!;
    row[at] = before.row;
    rows[at] = before.rows;
    opens[at] = old!.opens[at]!;
  };
  // The earlier clusters that end before the first change stay as they were; the one holding the item just
  // before it may take in the changed one, so packing starts again where that cluster opens.
  let at = 0;
  if (old) {
    at = Math.max(first - 1, 0);
    while (!old.opens[at]) at--;
    for (let k = 0; k < at; k++) keep(k);
  }
  let rowEnds: number[] = [];
  let clusterFrom = at;
  const closeCluster = (end: number) => {
    for (let k = clusterFrom; k < end; k++) rows[k] = rowEnds.length;
  };
  for (; at < count; at++) {
    const item = sorted[at]!;
    const opening = rowEnds.every((end) => end <= item.start + touching);
    if (opening) {
      closeCluster(at);
      // Past the last change, a cluster opening where one opened before packs as it did then.
      if (old && at > last && old.opens[at]) break;
      rowEnds = [];
      clusterFrom = at;
    }
    opens[at] = opening;
    let free = rowEnds.findIndex((end) => end <= item.start + touching);
    if (free < 0) free = rowEnds.length;
    rowEnds[free] = item.bodyEnd;
    row[at] = free;
  }
  if (at === count) closeCluster(count);
  for (; at < count; at++) keep(at);

  let most = 1;
  for (let k = 0; k < count; k++) most = Math.max(most, rows[k]!);
  const { from, to } = trimmedWindows(sorted, row, rows);

  const packed: PackedItem<Id>[] = new Array<PackedItem<Id>>(count);
  for (let k = 0; k < count; k++) {
    const item = sorted[k]!;
    const before = old?.sorted[k] === item ? old.packing.items[k] : undefined;
    const same =
      before !== undefined &&
      before.row === row[k] &&
      before.rows === rows[k] &&
      before.from === from[k] &&
      before.to === to[k];
    // Fields named rather than spread: spreading is many times slower here, and this runs for every changed
    // item of a timeline lane whenever one of them moves.
    packed[k] = same
      ? before
      : {
          id: item.id,
          start: item.start,
          bodyEnd: item.bodyEnd,
          from: from[k]!,
          to: to[k]!,
          row: row[k]!,
          rows: rows[k]!,
        };
  }
  return { packing: { items: packed, rows: most }, given: items, sorted, opens };
}

// An item's window is trimmed against every item whose band, [row, row + 1) / rows of the height, meets its
// own, across clusters: `from` raised to the latest body end before it, `to` lowered to the earliest trimmed
// `from` after it. Clusters of the same row count share their bands, so there are far fewer bands than items,
// and keeping the latest and earliest per band makes that one pass each way instead of one per pair.
function trimmedWindows<Id extends string | number>(
  sorted: readonly PackItem<Id>[],
  row: readonly number[],
  rows: readonly number[],
): { from: number[]; to: number[] } {
  const count = sorted.length;
  const top: number[] = [];
  const bottom: number[] = [];
  const indexOf = new Map<number, number>();
  const bandOf: number[] = new Array<number>(count);
  for (let k = 0; k < count; k++) {
    const key = rows[k]! * (count + 1) + row[k]!;
    let index = indexOf.get(key);
    if (index === undefined) {
      index = top.length;
      indexOf.set(key, index);
      top.push(row[k]! / rows[k]!);
      bottom.push((row[k]! + 1) / rows[k]!);
    }
    bandOf[k] = index;
  }
  const meet = (a: number, b: number) => top[a]! < bottom[b]! && top[b]! < bottom[a]!;

  const from: number[] = new Array<number>(count);
  const latestBodyEnd = top.map(() => -Infinity);
  for (let k = 0; k < count; k++) {
    const item = sorted[k]!;
    const band = bandOf[k]!;
    let raised = item.from;
    for (let other = 0; other < top.length; other++) {
      if (latestBodyEnd[other]! > -Infinity && meet(other, band)) {
        raised = Math.max(raised, Math.min(latestBodyEnd[other]!, item.start));
      }
    }
    from[k] = raised;
    latestBodyEnd[band] = Math.max(latestBodyEnd[band]!, item.bodyEnd);
  }
  const to: number[] = new Array<number>(count);
  const earliestFrom = top.map(() => Infinity);
  for (let k = count - 1; k >= 0; k--) {
    const band = bandOf[k]!;
    let lowered = sorted[k]!.to;
    for (let other = 0; other < top.length; other++) {
      if (earliestFrom[other]! < Infinity && meet(band, other)) lowered = Math.min(lowered, earliestFrom[other]!);
    }
    to[k] = lowered;
    earliestFrom[band] = Math.min(earliestFrom[band]!, from[k]!);
  }
  return { from, to };
}
