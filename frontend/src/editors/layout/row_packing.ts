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
  // Per packing position: 1 where a cluster opens.
  opens: Uint8Array;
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

// Scratch space, grown as needed and used by one packing at a time (packing calls out to nothing): a relayout
// packs its lanes one after another, and fresh arrays for each would be most of what a packing allocates.
let rowOf = new Int32Array(64);
let rowsOf = new Int32Array(64);
let fromOf = new Float64Array(64);
let toOf = new Float64Array(64);
let bandOf = new Int32Array(64);
const rowEnds: number[] = [];
const earlierEnds: number[] = [];

function reserve(count: number) {
  if (rowOf.length >= count) return;
  const size = Math.max(count, rowOf.length * 2);
  rowOf = new Int32Array(size);
  rowsOf = new Int32Array(size);
  fromOf = new Float64Array(size);
  toOf = new Float64Array(size);
  bandOf = new Int32Array(size);
}

function sameEnds(a: readonly number[], b: readonly number[]): boolean {
  if (a.length !== b.length) return false;
  for (let r = 0; r < a.length; r++) if (a[r] !== b[r]) return false;
  return true;
}

// Packs `items`; given the packer of an earlier packing whose unchanged items are the very same objects in
// the same places, packing starts again at the first changed packing position, from the rows' ends the
// earlier packing left there, and stops past the last one where the rows' ends are again what they were in
// the earlier packing, or where both open a cluster at the same item: from there on, each item takes the
// row it took then. Every packed item that comes out the same is the earlier object. Items added, removed
// or many changed are all packed anew.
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

  reserve(count);
  const row = rowOf;
  const rows = rowsOf;
  const opens = new Uint8Array(count);
  const keep = (at: number) => {
    const before = old!.packing.items[at]!;
    row[at] = before.row;
    rows[at] = before.rows;
    opens[at] = old!.opens[at]!;
  };
  rowEnds.length = 0;
  earlierEnds.length = 0;
  let at = 0;
  let clusterFrom = 0;
  if (old && first > 0) {
    // The earlier clusters that end before the first change stay as they were. The one holding the item just
    // before it keeps its rows up to the change, and the ends of those rows are where packing goes on.
    clusterFrom = first - 1;
    while (!old.opens[clusterFrom]) clusterFrom--;
    for (let k = 0; k < clusterFrom; k++) keep(k);
    for (let k = clusterFrom; k < first; k++) {
      row[k] = old.packing.items[k]!.row;
      opens[k] = old.opens[k]!;
      rowEnds[row[k]!] = sorted[k]!.bodyEnd;
    }
    for (let r = 0; r < rowEnds.length; r++) earlierEnds[r] = rowEnds[r]!;
    at = first;
  }
  // The row count of the cluster open when packing stops, if the earlier packing tells it.
  let clusterRows = -1;
  for (; at < count; at++) {
    const item = sorted[at]!;
    const reach = item.start + touching;
    let free = -1;
    let opening = true;
    for (let r = 0; r < rowEnds.length; r++) {
      if (rowEnds[r]! <= reach) {
        if (free < 0) free = r;
      } else {
        opening = false;
      }
    }
    if (opening) {
      for (let k = clusterFrom; k < at; k++) rows[k] = rowEnds.length;
      // Past the last change, a cluster opening where one opened before packs as it did then.
      if (old && at > last && old.opens[at]) break;
      rowEnds.length = 0;
      clusterFrom = at;
      free = 0;
    } else if (old && at > last && sameEnds(rowEnds, earlierEnds)) {
      // The earlier packing went on from these ends too, and did not open a cluster here either.
      clusterRows = old.packing.items[at]!.rows;
      break;
    }
    opens[at] = opening ? 1 : 0;
    if (free < 0) free = rowEnds.length;
    rowEnds[free] = item.bodyEnd;
    row[at] = free;
    if (old) {
      if (old.opens[at]) earlierEnds.length = 0;
      earlierEnds[old.packing.items[at]!.row] = old.sorted[at]!.bodyEnd;
    }
  }
  if (clusterRows >= 0 || at === count) {
    const clusterCount = clusterRows >= 0 ? clusterRows : rowEnds.length;
    for (let k = clusterFrom; k < at; k++) rows[k] = clusterCount;
  }
  for (; at < count; at++) keep(at);

  let most = 1;
  for (let k = 0; k < count; k++) most = Math.max(most, rows[k]!);
  trimWindows(sorted, row, rows);

  const packed: PackedItem<Id>[] = new Array<PackedItem<Id>>(count);
  for (let k = 0; k < count; k++) {
    const item = sorted[k]!;
    const before = old?.sorted[k] === item ? old.packing.items[k] : undefined;
    const same =
      before !== undefined &&
      before.row === row[k] &&
      before.rows === rows[k] &&
      before.from === fromOf[k] &&
      before.to === toOf[k];
    // Fields named rather than spread: spreading is many times slower here, and this runs for every changed
    // item of a timeline lane whenever one of them moves.
    packed[k] = same
      ? before
      : {
          id: item.id,
          start: item.start,
          bodyEnd: item.bodyEnd,
          from: fromOf[k]!,
          to: toOf[k]!,
          row: row[k]!,
          rows: rows[k]!,
        };
  }
  return { packing: { items: packed, rows: most }, given: items, sorted, opens };
}

// An item's window is trimmed against every item whose band, [row, row + 1) / rows of the height, meets its
// own, across clusters: `from` raised to the latest body end before it, `to` lowered to the earliest trimmed
// `from` after it. Clusters of the same row count share their bands, so there are far fewer bands than items,
// and keeping the latest and earliest per band makes that one pass each way instead of one per pair. Writes
// `fromOf` and `toOf`.
function trimWindows<Id extends string | number>(
  sorted: readonly PackItem<Id>[],
  row: Int32Array,
  rows: Int32Array,
): void {
  const count = sorted.length;
  const bandRow: number[] = [];
  const bandRows: number[] = [];
  for (let k = 0; k < count; k++) {
    let band = 0;
    while (band < bandRow.length && (bandRow[band] !== row[k] || bandRows[band] !== rows[k])) band++;
    if (band === bandRow.length) {
      bandRow.push(row[k]!);
      bandRows.push(rows[k]!);
    }
    bandOf[k] = band;
  }
  const bands = bandRow.length;
  // Which bands meet, band by band: [a * bands + b].
  const meets: boolean[] = new Array<boolean>(bands * bands);
  for (let a = 0; a < bands; a++) {
    for (let b = 0; b < bands; b++) {
      const topA = bandRow[a]! / bandRows[a]!;
      const topB = bandRow[b]! / bandRows[b]!;
      meets[a * bands + b] = topA < (bandRow[b]! + 1) / bandRows[b]! && topB < (bandRow[a]! + 1) / bandRows[a]!;
    }
  }

  const latestBodyEnd: number[] = [];
  for (let band = 0; band < bands; band++) latestBodyEnd.push(-Infinity);
  for (let k = 0; k < count; k++) {
    const item = sorted[k]!;
    const band = bandOf[k]!;
    let raised = item.from;
    for (let other = 0; other < bands; other++) {
      const end = latestBodyEnd[other]!;
      if (end > raised && meets[band * bands + other]) raised = Math.max(raised, Math.min(end, item.start));
    }
    fromOf[k] = raised;
    if (item.bodyEnd > latestBodyEnd[band]!) latestBodyEnd[band] = item.bodyEnd;
  }
  const earliestFrom: number[] = [];
  for (let band = 0; band < bands; band++) earliestFrom.push(Infinity);
  for (let k = count - 1; k >= 0; k--) {
    const band = bandOf[k]!;
    let lowered = sorted[k]!.to;
    for (let other = 0; other < bands; other++) {
      const from = earliestFrom[other]!;
      if (from < lowered && meets[band * bands + other]) lowered = from;
    }
    toOf[k] = lowered;
    if (fromOf[k]! < earliestFrom[band]!) earliestFrom[band] = fromOf[k]!;
  }
}
