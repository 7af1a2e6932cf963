import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

async function openSequence(timed: boolean): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("containersScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("containersStyle") });
  await page.evaluate((given) => globalThis.__vessikContainers.mountSequence(given), timed);
  return page;
}

interface Shown {
  timed: boolean;
  // Relative to the list, rounded to tenths of a pixel.
  stages: { left: number; width: number; top: number }[];
  add: { left: number; width: number };
  // The second stage's thumbnail box, which starts before its slot.
  box: { left: number; width: number } | undefined;
}

function shown(page: Page): Promise<Shown> {
  return page.evaluate(() => {
    const round = (value: number) => Math.round(value * 10) / 10;
    const list = document.querySelector(".sequence > ol")!.getBoundingClientRect();
    const relative = (element: Element) => {
      const box = element.getBoundingClientRect();
      return { left: round(box.left - list.left), width: round(box.width), top: round(box.top - list.top) };
    };
    const stages = [...document.querySelectorAll(".sequence-option")].map(relative);
    const add = relative(document.querySelector(".sequence-option-add")!);
    const box = document.querySelectorAll(".sequence-option")[1]?.querySelector(".sequence-stage-box");
    return {
      timed: document.querySelector(".sequence")!.classList.contains("sequence-timed"),
      stages,
      add: { left: add.left, width: add.width },
      box: box ? { left: relative(box).left, width: relative(box).width } : undefined,
    };
  });
}

describe("Sequence", () => {
  it("boxes every stage 200 px wide in a row when one stage is untimed", async () => {
    const page = await openSequence(false);
    await expect.poll(() => page.locator(".sequence-stage-unknown").count(), { timeout: 10_000 }).toBe(1);
    expect(await shown(page)).toEqual({
      timed: false,
      stages: [
        { left: 0, width: 200, top: 0 },
        { left: 204, width: 200, top: 0 },
        { left: 408, width: 200, top: 0 },
      ],
      add: { left: 612, width: 200 },
      box: undefined,
    });
    expect(opened!.problems).toEqual([]);
  });

  it("places timed stages on the track by their slots, the add button in a column at the right", async () => {
    const page = await openSequence(true);
    await expect.poll(async () => (await shown(page)).timed, { timeout: 10_000 }).toBe(true);
    // 800 px less the 4 px inset on each side is the list; less the add column and its gap, the track.
    const track = 792 - 48 - 4;
    const third = Math.round((track / 3) * 10) / 10;
    const shownNow = await shown(page);
    expect(shownNow.stages).toEqual([
      { left: 0, width: third, top: 0 },
      // Cut at its start by the first stage: a pixel in from its slot.
      { left: Math.round((track / 3 + 1) * 10) / 10, width: Math.round((track / 3 - 1) * 10) / 10, top: 0 },
      { left: Math.round(((2 * track) / 3) * 10) / 10, width: third, top: 0 },
    ]);
    expect(shownNow.add).toEqual({ left: 792 - 48, width: 48 });
    // Its head of one beat lies a quarter of its slot before the slot, under the first stage.
    expect(shownNow.box?.left).toBeCloseTo(track / 3 - track / 12, 0);
    expect(shownNow.box?.width).toBeCloseTo((track / 3) * 1.25, 0);
    expect(opened!.problems).toEqual([]);
  });
});
