import { describe, expect, it } from "vitest";
import type { TimedLane } from "../../../../src/editors/layout/lane_extents";
import type { AxisRange, OnAxis } from "../../../../src/editors/layout/time_axis";
import {
  keptLaneReach,
  keptLaneRows,
  laneRows,
  reachedRange,
  type BeatRange,
  type LaneSources,
  type TimelineItem,
  type TimelineLane,
} from "../../../../src/editors/layout/timeline_layout";
import { seededRandom } from "../../../support/seeded_random";

const r = (min: number, max = min): AxisRange => ({ min, max });
const onAxis: OnAxis = () => r(0);
const timed = (head: AxisRange, tailStart: AxisRange, tailEnd: AxisRange): TimedLane => ({
  head,
  tailStart,
  tailEnd,
  timing: 1,
  onAxis,
});

describe("kept lane rows", () => {
  type Random = ReturnType<typeof seededRandom>;
  // Exact, uncertain, endless and untimed extents, each a new object, as a change of the timings gives.
  const randomExtent = (random: Random): TimedLane | undefined =>
    random.pick([
      () => timed(r(0.5), r(2), r(3)),
      () => timed(r(0, 1), r(1, 3), r(3, 4)),
      () => timed(r(0), r(4, Infinity), r(4, Infinity)),
      () => timed(r(2), r(0), r(1)),
      () => undefined,
    ])();
  const randomItem = (random: Random, instance: string): TimelineItem => ({
    instance,
    position: random.below(40) / 2 - 6,
  });

  // A copy "c<n>" shows its original's extent and reason until it lands, and then its own.
  function world(random: Random) {
    let extents = new Map<string, TimedLane>();
    let reasons = new Map<string, unknown>();
    const originals = new Map<string, string>();
    const original = (instance: string) => originals.get(instance) ?? instance;
    const setExtent = (instance: string) => {
      const extent = randomExtent(random);
      if (extent) extents.set(instance, extent);
      else extents.delete(instance);
    };
    let made = 0;
    const newItem = () => {
      const copy = made > 0 && random.below(4) === 0;
      const instance = `${copy ? "c" : "i"}${made++}`;
      if (copy) originals.set(instance, `i${random.below(made)}`);
      setExtent(instance);
      reasons.set(instance, { message: `${instance} untimed` });
      return randomItem(random, instance);
    };
    let lane: TimelineLane = { id: "lane", items: Array.from({ length: random.below(25) }, newItem) };
    let shown: BeatRange = { start: -8, end: 24 };
    // The extents and reasons as the layout's memo hands them: new maps, and a new object, on every change.
    let sources: LaneSources = { extents, reasonOf: (instance) => reasons.get(instance) };
    const newSources = () => {
      sources = { extents, reasonOf: (instance) => reasons.get(instance) };
    };
    // One change as the layout sees them: items moved (the usual case), the shown range, an item's extent or
    // reason, the sources anew with nothing in them changed, a copy landing, items added, removed or reordered.
    const change = () => {
      const items = lane.items.slice();
      const kind = random.below(14);
      const some = () => items[random.below(items.length)]!;
      if (kind < 5 && items.length > 0) {
        for (let c = 1 + random.below(kind === 0 ? 6 : 2); c > 0; c--) {
          const place = random.below(items.length);
          items[place] = randomItem(random, items[place]!.instance);
        }
      } else if (kind === 5) {
        shown = random.pick([{ ...shown }, { start: random.below(8) - 10, end: 16 + random.below(12) }]);
      } else if (kind === 6 && items.length > 0) {
        extents = new Map(extents);
        setExtent(original(some().instance));
        newSources();
      } else if (kind === 7 && items.length > 0) {
        reasons = new Map(reasons);
        reasons.set(original(some().instance), { message: "another reason" });
        newSources();
      } else if (kind === 8) {
        newSources();
      } else if (kind === 9 && originals.size > 0) {
        // Landing changes what `original` answers, not the sources.
        originals.delete(random.pick([...originals.keys()]));
      } else if (kind === 10 && items.length > 0) {
        items.splice(random.below(items.length), 1);
      } else if (kind === 11) {
        items.splice(random.below(items.length + 1), 0, newItem());
        newSources();
      } else if (kind === 12 && items.length > 1) {
        items.push(items.shift()!);
      }
      // Now and then the same lane object again, as a relayout of another lane asks for it.
      if (random.below(4) > 0) lane = { id: lane.id, items };
    };
    const whole = () =>
      laneRows(
        lane,
        shown,
        (instance) => sources.extents.get(original(instance)),
        (instance) => sources.reasonOf(original(instance)),
      );
    return { lane: () => lane, shown: () => shown, sources: () => sources, original, change, whole };
  }

  it("gives what laying the whole lane out anew gives, over many generated changes", () => {
    for (let seed = 1; seed <= 200; seed++) {
      const random = seededRandom(seed);
      const lane = world(random);
      const rows = keptLaneRows(lane.original);
      for (let step = 0; step < 25; step++) {
        expect(rows(lane.lane(), lane.shown(), lane.sources()), `seed ${seed}, step ${step}`).toEqual(lane.whole());
        lane.change();
      }
    }
  });

  it("keeps every box and placement that comes out the same, and the whole result when nothing changed", () => {
    const extent = timed(r(0.5), r(2), r(3));
    const items = [0, 4, 8, 9].map((position, index) => ({ instance: `i${index}`, position }));
    const lane = { id: "lane", items };
    const rows = keptLaneRows((instance) => instance);
    const sources: LaneSources = { extents: new Map(items.map((item) => [item.instance, extent])), reasonOf: () => 1 };
    const extentOf = () => extent;
    const first = rows(lane, { start: -4, end: 16 }, sources);
    // The same numbers in new objects, as a lane and range worked out again give them.
    const again = { ...lane, items: items.map((item) => ({ ...item })) };
    expect(rows(again, { start: -4, end: 16 }, sources)).toBe(first);

    const moved = { id: "lane", items: [...items.slice(0, 3), { instance: "i3", position: 8.5 }] };
    const second = rows(moved, { start: -4, end: 16 }, sources);
    expect(second).toEqual(laneRows(moved, { start: -4, end: 16 }, extentOf, () => undefined));
    second.boxes.slice(0, 3).forEach((box, index) => expect(box).toBe(first.boxes[index]));
    // The moved item's neighbours keep their rows and windows, so their placements are the earlier objects.
    for (const place of [0, 1, 2]) expect(second.placements[place]).toBe(first.placements[place]);
    expect(second.boxes[3]).not.toBe(first.boxes[3]);
    // The instances stay in their places, so their list is the earlier one.
    expect(second.instances).toBe(first.instances);

    // New sources giving the same extents keep every box.
    const fourth = rows(moved, { start: -4, end: 16 }, { ...sources });
    fourth.boxes.forEach((box, index) => expect(box).toBe(second.boxes[index]));

    // Another shown range places every box again.
    const third = rows(moved, { start: -4, end: 20 }, sources);
    expect(third.boxes[0]).not.toBe(second.boxes[0]);
    expect(third).toEqual(laneRows(moved, { start: -4, end: 20 }, extentOf, () => undefined));

    // Two items swapped: the list is made anew.
    const swapped = { id: "lane", items: [moved.items[1]!, moved.items[0]!, ...moved.items.slice(2)] };
    expect(rows(swapped, { start: -4, end: 20 }, sources).instances).toEqual(["i1", "i0", "i2", "i3"]);
  });
});

describe("kept lane reach", () => {
  it("gives what measuring the whole lane anew gives, over moves, extents, copies landing and lane edits", () => {
    for (let seed = 1; seed <= 200; seed++) {
      const random = seededRandom(seed);
      const extents = [timed(r(0.5), r(2), r(3)), timed(r(0, 1), r(1, 3), r(3, Infinity)), timed(r(2), r(0), r(1))];
      let byInstance = new Map<string, TimedLane>();
      const timeSome = () => {
        byInstance = new Map();
        for (let k = 0; k < 8; k++) if (random.below(4) > 0) byInstance.set(`i${k}`, random.pick(extents));
      };
      timeSome();
      // Copies "c<k>" show their original "i<k>"'s extent until they land, and then none of their own.
      const landed = new Set<string>();
      const original = (instance: string) =>
        instance.startsWith("c") && !landed.has(instance) ? `i${instance.slice(1)}` : instance;
      const item = () => ({
        instance: `${random.pick(["i", "c"])}${random.below(8)}`,
        position: random.below(40) / 2 - 6,
      });
      let lane: TimelineLane = { id: "lane", items: Array.from({ length: random.below(12) }, item) };
      const reach = keptLaneReach(original);
      for (let step = 0; step < 30; step++) {
        const whole = reachedRange([lane], (instance) => byInstance.get(original(instance)));
        expect(reach(lane, byInstance), `seed ${seed}, step ${step}`).toEqual(whole);
        const items = lane.items.slice();
        const kind = random.below(8);
        if (kind < 4 && items.length > 0) {
          const place = random.below(items.length);
          items[place] = { instance: items[place]!.instance, position: random.below(40) / 2 - 6 };
        } else if (kind === 4) {
          timeSome();
        } else if (kind === 5) {
          landed.add(`c${random.below(8)}`);
        } else if (kind === 6) {
          items.splice(random.below(items.length + 1), 0, item());
        } else if (items.length > 0) {
          items.splice(random.below(items.length), 1);
        }
        lane = { id: lane.id, items };
      }
    }
  });
});
