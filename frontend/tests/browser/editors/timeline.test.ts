import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";
import type { TimelineLanes } from "./timeline_harness";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

// Lane "a": two items whose bodies overlap, so they take two rows; lane "b": two items on one row, the head
// of the second (beats 7 to 10) shown only from beat 8, where the first one's body ends.
const lanes: TimelineLanes = {
  a: [
    ["i0", 0, 0, 4],
    ["i1", 2, 0, 4],
  ],
  b: [
    ["i2", 5, 1, 3],
    ["i3", 10, 3, 2],
  ],
};

describe("timeline editor", () => {
  it("lays each item out inside its lane, on its row", async () => {
    opened = await openRecordedPage({});
    const { page } = opened;
    await page.addInitScript({ content: inject("timelineEditorScript") });
    await page.goto(pageAddress("/"), { waitUntil: "load" });
    await page.addStyleTag({ content: inject("timelineEditorStyle") });
    await page.evaluate((given) => globalThis.__vessikTimeline.mount(given), lanes);
    // Per item: its lane's position, whether its box lies within the lane, and its row and the row count as
    // read from where it stands and how high it is (rows share the lane less a 1 px inset and 1 px gaps).
    const layout = () =>
      page.evaluate(() => {
        const laneBoxes = [...document.querySelectorAll<HTMLElement>(".timeline-lane-row:not(.timeline-lane-filler)")]
          .map((row) => row.querySelector<HTMLElement>(".timeline-lane"))
          .map((lane) => lane?.getBoundingClientRect());
        return [...document.querySelectorAll<HTMLElement>(".timeline-item")].map((item) => {
          const box = item.getBoundingClientRect();
          const lane = laneBoxes.findIndex((candidate) => candidate !== undefined && candidate.top <= box.top && box.top < candidate.bottom);
          const within = laneBoxes[lane];
          if (!within || box.width <= 0 || box.height <= 0) return { instance: item.dataset["instance"], lane };
          return {
            instance: item.dataset["instance"],
            lane,
            inside:
              box.left >= within.left - 0.5 &&
              box.right <= within.right + 0.5 &&
              box.top >= within.top + 0.5 &&
              box.bottom <= within.bottom - 0.5,
            row: Math.round((box.top - within.top - 1) / (box.height + 1)),
            rows: Math.round((within.height - 2 + 1) / (box.height + 1)),
            thumbnail: item.querySelector(".timeline-item-box .thumb-frame") !== null,
          };
        });
      });
    await expect
      .poll(layout, { timeout: 10_000 })
      .toEqual([
        { instance: "i0", lane: 0, inside: true, row: 0, rows: 2, thumbnail: true },
        { instance: "i1", lane: 0, inside: true, row: 1, rows: 2, thumbnail: true },
        { instance: "i2", lane: 1, inside: true, row: 0, rows: 1, thumbnail: true },
        { instance: "i3", lane: 1, inside: true, row: 0, rows: 1, thumbnail: true },
      ]);
    // The cut item's name starts where the item does, not under the cut; an uncut one's at the usual inset.
    const indents = await page.evaluate(() =>
      ["i2", "i3"].map((instance) => {
        const item = document.querySelector<HTMLElement>(`.timeline-item[data-instance="${instance}"]`)!;
        const header = item.querySelector<HTMLElement>(".timeline-item-box .thumb-frame-header")!;
        return {
          cut: parseFloat(item.style.getPropertyValue("--item-cut")),
          indent: parseFloat(getComputedStyle(header).paddingLeft),
          cutStart: item.classList.contains("timeline-item-cut-start"),
        };
      }),
    );
    expect(indents[0]).toEqual({ cut: 0, indent: 4, cutStart: false });
    expect(indents[1]?.cutStart).toBe(true);
    expect(indents[1]?.cut).toBeGreaterThan(10);
    expect(indents[1]?.indent).toBeCloseTo(4 + (indents[1]?.cut ?? 0), 1);
    expect(opened.problems).toEqual([]);
  });
});

describe("timeline editing", () => {
  it("drags an item into the lane under the pointer and a lane below another by its header", async () => {
    opened = await openRecordedPage({});
    const { page } = opened;
    await page.addInitScript({ content: inject("timelineEditorScript") });
    await page.goto(pageAddress("/"), { waitUntil: "load" });
    await page.addStyleTag({ content: inject("timelineEditorStyle") });
    await page.evaluate((given) => globalThis.__vessikTimeline.mount(given), lanes);
    const boxOf = (selector: string) =>
      page.evaluate((chosen) => {
        const box = document.querySelector(chosen)?.getBoundingClientRect();
        return box ? { x: box.left, y: box.top, width: box.width, height: box.height } : undefined;
      }, selector);
    await expect.poll(() => boxOf('.timeline-item[data-instance="i2"]'), { timeout: 10_000 }).toBeDefined();
    const item = (await boxOf('.timeline-item[data-instance="i2"]'))!;
    const firstLane = (await boxOf('.timeline-lane-row[data-lane="a"] .timeline-lane'))!;
    const laneOfItem = () =>
      page.evaluate(() => {
        const shown = document.querySelector('.timeline-item[data-instance="i2"]');
        return shown?.closest(".timeline-lane-row")?.getAttribute("data-lane");
      });
    const sent = (kind: string) =>
      page.evaluate(
        (chosen) =>
          globalThis.__vessikFake.requestsOf(chosen).map((sent) => (sent.request as { mutation: unknown }).mutation),
        kind,
      );

    // Grabbed near its left edge and carried straight up into the first lane: it stays at beat 5.
    await page.mouse.move(item.x + 6, item.y + item.height / 2);
    await page.mouse.down();
    await page.mouse.move(item.x + 10, item.y + item.height / 2 - 10, { steps: 2 });
    await page.mouse.move(item.x + 6, firstLane.y + firstLane.height / 2, { steps: 3 });
    await expect.poll(laneOfItem, { timeout: 10_000 }).toBe("a");
    expect(await sent("project.timeline_move_item")).toEqual([]);
    await page.mouse.up();
    await expect
      .poll(() => sent("project.timeline_move_item"), { timeout: 10_000 })
      .toEqual([{ action: "timeline_move_item", timeline: "t", instance: "i2", lane: "a", beats: 5 }]);

    // The first lane's header dragged below the second's middle moves it to index 1.
    const header = (await boxOf('.timeline-lane-row[data-lane="a"] .timeline-lane-header'))!;
    await page.mouse.move(header.x + 100, header.y + header.height / 2);
    await page.mouse.down();
    await page.mouse.move(header.x + 100, header.y + header.height * 1.8, { steps: 4 });
    const laneDragging = () => page.evaluate(() => document.documentElement.classList.contains("timeline-lane-drag"));
    await expect.poll(laneDragging, { timeout: 10_000 }).toBe(true);
    await page.mouse.up();
    await expect
      .poll(() => sent("project.timeline_move_lane"), { timeout: 10_000 })
      .toEqual([{ action: "timeline_move_lane", timeline: "t", lane: "a", index: 1 }]);
    expect(await page.evaluate(() => document.documentElement.className.includes("timeline-lane-drag"))).toBe(false);
    expect(opened.problems).toEqual([]);
  });
});
