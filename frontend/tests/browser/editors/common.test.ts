import type { Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

// A page of the built application over the fake shell, with the editors' harness and its styles.
async function openEditorsPage(): Promise<Page> {
  opened = await openRecordedPage({});
  const { page } = opened;
  await page.addInitScript({ content: inject("editorsScript") });
  await page.goto(pageAddress("/"), { waitUntil: "load" });
  await page.addStyleTag({ content: inject("editorsStyle") });
  await page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  return page;
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).boundingBox();
  if (!found) throw new Error(`${selector} is not laid out`);
  return found;
}

describe("boundary flag", () => {
  it("drags by its tab only, keeping the pointer when it leaves the flag", async () => {
    const page = await openEditorsPage();
    await page.evaluate(() => globalThis.__vessikEditors.mountFlag());
    const tab = await box(page, ".range-boundary-flag-tab");
    // The left tab's right column is the line at 50 + 100.
    expect([tab.x, tab.width, tab.y, tab.height]).toEqual([135, 16, 110, 16]);

    // The line ignores the pointer: pressing on it above the tab starts nothing.
    await page.mouse.move(150.5, 80);
    await page.mouse.down();
    await page.mouse.up();
    expect(await page.evaluate(() => globalThis.__vessikEditors.record.drags)).toEqual([]);

    await page.mouse.move(143, 118);
    await page.mouse.down();
    await page.mouse.move(163, 300, { steps: 4 });
    await page.mouse.move(183, 400, { steps: 2 });
    await page.mouse.up();
    const drags = await page.evaluate(() => globalThis.__vessikEditors.record.drags);
    expect(drags[0]).toEqual([0, 0]);
    expect(drags.at(-1)).toEqual([2, 40]);
    expect(drags.slice(1, -1).every(([phase]) => phase === 1)).toBe(true);
    expect((await box(page, ".range-boundary-flag-line")).x).toBe(190);
    expect((await box(page, ".range-lane-active")).x).toBe(190);
  });
});

describe("marquee", () => {
  it("selects what it spans while dragging, draws its rectangle, and a click clears", async () => {
    const page = await openEditorsPage();
    await page.evaluate(() => globalThis.__vessikEditors.mountMarquee(["b"]));
    await page.mouse.move(60, 60);
    await page.mouse.down();
    await page.mouse.move(100, 90, { steps: 4 });
    expect(await box(page, ".marquee.test-marquee")).toEqual({ x: 60, y: 60, width: 40, height: 30 });
    expect(await page.locator(".item.selected").count()).toBe(1);
    await page.mouse.up();
    expect(await page.locator(".marquee").count()).toBe(0);
    const selections = await page.evaluate(() => globalThis.__vessikEditors.record.selections);
    expect(selections.at(-1)).toEqual(["a"]);

    await page.mouse.click(300, 130);
    expect(await page.locator(".item.selected").count()).toBe(0);
  });
});

describe("beat viewport", () => {
  it("grows the range left by a sideways wheel's overshoot at scroll 0", async () => {
    const page = await openEditorsPage();
    await page.evaluate(() => globalThis.__vessikEditors.mountViewport());
    expect(await page.evaluate(() => globalThis.__vessikEditors.viewportState())).toEqual({
      start: -4,
      scrollLeft: 0,
      leftBeat: -4,
    });
    await page.mouse.move(300, 100);
    await page.mouse.wheel(-60, 0);
    await page.waitForFunction(() => globalThis.__vessikEditors.record.wheelDeltas.length > 0);
    const [deltaX] = await page.evaluate(() => globalThis.__vessikEditors.record.wheelDeltas);
    expect(deltaX).toBeLessThan(0);
    const state = await page.evaluate(() => globalThis.__vessikEditors.viewportState());
    expect(state.start).toBeCloseTo(-4 + (deltaX as number) / 10, 9);
    expect(state.scrollLeft).toBe(0);
    expect(state.leftBeat).toBeCloseTo(state.start, 9);
  });
});
