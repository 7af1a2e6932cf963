import { describe, expect, it } from "vitest";
import { loopPasses } from "../../../../src/editors/layout/loop_passes";
import { packRows, repackRows, type PackItem, type RowPacker } from "../../../../src/editors/layout/row_packing";
import { seededRandom } from "../../../support/seeded_random";

const r = (min: number, max = min) => ({ min, max });

describe("loop passes", () => {
  const pass = { head: r(0.5), length: r(2), tailEnd: r(3) };

  it("covers the span after the body start", () => {
    const passes = loopPasses(pass, 9, 1, 65);
    expect(passes.map((p) => p.bodyStart)).toEqual([1, 3, 5, 7]);
    expect(passes.map((p) => p.slot)).toEqual([
      { from: 0, to: 3 },
      { from: 3, to: 5 },
      { from: 5, to: 7 },
      { from: 7, to: 9 },
    ]);
    // Each child is drawn from its head to the end of its tail.
    expect(passes[1]?.window).toEqual({ from: 2.5, to: 6 });
  });

  it.each([
    ["a count limit", pass, 9, 1, 3, 3],
    ["a length of 0", { ...pass, length: r(0, 2) }, 9, 1, 65, 0],
    ["an unbounded length", { ...pass, length: r(Infinity) }, 9, 1, 65, 0],
    ["a body start past the span", pass, 9, 10, 65, 0],
  ])("counts with %s", (_name, loop, span, bodyStart, limit, count) => {
    expect(loopPasses(loop, span, bodyStart, limit)).toHaveLength(count);
  });

  it("reaches only the length when the tail never ends, and shows no more head than the body start", () => {
    const [first] = loopPasses({ head: r(4), length: r(2), tailEnd: r(2, Infinity) }, 9, 1, 65);
    expect(first?.window).toEqual({ from: 0, to: 3 });
  });

  it("drops a pass whose slot is empty", () => {
    // Starting 3 units before the span, the first pass ends before it begins.
    const passes = loopPasses(pass, 1, -3, 65);
    expect(passes.map((p) => p.index)).toEqual([1]);
    expect(passes[0]?.slot).toEqual({ from: -1, to: 1 });
  });
});

const item = (id: string, start: number, bodyEnd: number, from = start, to = bodyEnd): PackItem => ({
  id,
  start,
  bodyEnd,
  from,
  to,
});

describe("row packing", () => {
  it("opens a cluster once every row has ended", () => {
    const packed = packRows([item("c", 4, 6), item("a", 0, 2), item("b", 1, 3)]);
    expect(packed.items.map((p) => [p.id, p.row, p.rows])).toEqual([
      ["a", 0, 2],
      ["b", 1, 2],
      ["c", 0, 1],
    ]);
    expect(packed.rows).toBe(2);
  });

  it("sorts by start, body end and identifier and takes the first free row", () => {
    const packed = packRows([item("z", 0, 4), item("y", 0, 4), item("x", 0, 2), item("w", 2, 3)]);
    expect(packed.items.map((p) => [p.id, p.row])).toEqual([
      ["x", 0],
      ["y", 1],
      ["z", 2],
      ["w", 0],
    ]);
    expect(packed.rows).toBe(3);
  });

  it("lets bodies that touch within the allowance share a row", () => {
    const packed = packRows([item("a", 0, 2.0000005), item("b", 2, 4), item("c", 3.999, 5)]);
    expect(packed.items.map((p) => [p.row, p.rows])).toEqual([
      [0, 1],
      [0, 2],
      [1, 2],
    ]);
  });

  it("has one row without items", () => {
    expect(packRows([])).toEqual({ items: [], rows: 1 });
  });

  it("raises a head to the end of an earlier overlapping body and lowers a tail to the next window", () => {
    // b's head reaches back into a's body; a's tail runs under b.
    const packed = packRows([item("a", 0, 2, 0, 5), item("b", 2, 4, 1, 4)]);
    expect(packed.items.map((p) => [p.id, p.from, p.to])).toEqual([
      ["a", 0, 2],
      ["b", 2, 4],
    ]);
  });

  it("raises a head no further than its own body start", () => {
    // a's body ends just after b starts, within the allowance that lets b take a's row.
    const packed = packRows([item("a", 0, 2.0000005), item("b", 2, 4, 1, 4)]);
    expect(packed.items.map((p) => [p.id, p.from, p.to])).toEqual([
      ["a", 0, 2],
      ["b", 2, 4],
    ]);
  });

  it("trims only against neighbours whose row bands meet", () => {
    // b lies beside a in a cluster of two rows; c, in a cluster of its own, spans both bands.
    const packed = packRows([item("a", 0, 6, 0, 6), item("b", 2, 4, 1, 7), item("c", 6, 8, 3, 8)]);
    expect(packed.items.map((p) => [p.id, p.from, p.to])).toEqual([
      ["a", 0, 6],
      ["b", 1, 6],
      ["c", 6, 8],
    ]);
  });
});

describe("repacking after items change", () => {
  // Starts on a coarse grid, some a hair off it, so that ties, touching bodies and long chains all come up.
  function randomItem(random: ReturnType<typeof seededRandom>, id: string): PackItem {
    const start = random.below(24) / 2 + random.pick([0, 0, 0, 0.0000005, -0.0000005]);
    const bodyEnd = start + random.pick([0, 0.5, 1, 2, 4, 7]);
    const from = start - random.pick([0, 0, 0.5, 1, 3]);
    const to = Math.max(bodyEnd, start + random.pick([0, 1, 3, 8]));
    return { id, start, bodyEnd, from, to };
  }

  // One edit of a lane: a few items changed in place (the usual case), two swapped, one added or removed.
  function edited(random: ReturnType<typeof seededRandom>, items: PackItem[], made: { count: number }): PackItem[] {
    const next = items.slice();
    const kind = random.below(10);
    if (kind < 6 && next.length > 0) {
      const changes = 1 + random.below(kind === 0 ? 6 : 2);
      for (let c = 0; c < changes; c++) {
        const place = random.below(next.length);
        next[place] = randomItem(random, next[place]!.id);
      }
    } else if (kind === 6 && next.length > 1) {
      const [a, b] = [random.below(next.length), random.below(next.length)];
      [next[a], next[b]] = [next[b]!, next[a]!];
    } else if (kind === 7 && next.length > 0) {
      next.splice(random.below(next.length), 1);
    } else if (kind === 8) {
      next.splice(random.below(next.length + 1), 0, randomItem(random, `n${made.count++}`));
    }
    return next;
  }

  it("packs as packing all items anew, over many generated edits", () => {
    for (let seed = 1; seed <= 300; seed++) {
      const random = seededRandom(seed);
      const made = { count: 0 };
      let items = Array.from({ length: random.below(30) }, () => randomItem(random, `n${made.count++}`));
      let packer: RowPacker | undefined;
      for (let step = 0; step < 25; step++) {
        packer = repackRows(packer, items);
        expect(packer.packing, `seed ${seed}, step ${step}`).toEqual(packRows(items));
        items = edited(random, items, made);
      }
    }
  });

  it("keeps the packed items that come out the same, and the whole packing when nothing changed", () => {
    const items = [item("a", 0, 2), item("b", 1, 3), item("c", 5, 6), item("d", 5.5, 7)];
    const first = repackRows(undefined, items);
    expect(repackRows(first, items.slice()).packing).toBe(first.packing);

    // d moves within its own cluster; a and b, in the earlier one, are the very same objects.
    const moved = [...items.slice(0, 3), item("d", 5.25, 7)];
    const second = repackRows(first, moved);
    expect(second.packing).toEqual(packRows(moved));
    second.packing.items.slice(0, 3).forEach((packed, index) => expect(packed).toBe(first.packing.items[index]));
    expect(second.packing.items[3]).not.toBe(first.packing.items[3]);
  });
});
