import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openControlsPage } from "./controls_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

async function openPage(): Promise<Page> {
  opened = await openControlsPage();
  return opened.page;
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).boundingBox();
  if (!found) throw new Error(`${selector} is not laid out`);
  return found;
}

describe("tooltip placement", () => {
  it("opens a side tooltip near the left edge to the right of its anchor", async () => {
    const page = await openPage();
    await page.evaluate(() =>
      globalThis.__vessikControls.mountHoverTooltip(
        "position: fixed; left: 10px; top: 200px; width: 60px",
        true,
        "A side tooltip",
      ),
    );
    await page.hover("#anchor");
    const anchor = await box(page, "#anchor");
    const tooltip = await box(page, ".floating-tooltip");
    expect(tooltip.x).toBeCloseTo(anchor.x + anchor.width + 4, 0);
    expect(tooltip.y + tooltip.height / 2).toBeCloseTo(anchor.y + anchor.height / 2, 0);
  });

  it("pushes a tooltip above an anchor at the right edge back inside the window", async () => {
    const page = await openPage();
    const viewport = page.viewportSize()!;
    await page.evaluate(() =>
      globalThis.__vessikControls.mountHoverTooltip(
        "position: fixed; right: 0; top: 200px; width: 30px",
        false,
        "A rather long tooltip that would overflow the right edge",
      ),
    );
    await page.hover("#anchor");
    const anchor = await box(page, "#anchor");
    const tooltip = await box(page, ".floating-tooltip");
    expect(tooltip.x + tooltip.width).toBeCloseTo(viewport.width - 8, 0);
    expect(tooltip.y + tooltip.height).toBeCloseTo(anchor.y - 8, 0);
  });

  it("sets a tooltip larger than the window at the margin from the left and top", async () => {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountLargeTooltip());
    const tooltip = await box(page, ".floating-tooltip");
    expect([tooltip.x, tooltip.y]).toEqual([8, 8]);
  });
});

describe("list reorder", () => {
  // Items are 40 px high from y = 20: Zero 20-60, One 60-100, Two 100-140.
  const x = 100;
  const state = (page: Page) =>
    page.evaluate(() => {
      const { moves, clicks, dragging } = globalThis.__vessikControls.reorder;
      return { moves, clicks, dragging, line: document.querySelectorAll(".list-insert-line").length };
    });

  async function listPage(): Promise<Page> {
    const page = await openPage();
    await page.evaluate(() => globalThis.__vessikControls.mountReorderList());
    return page;
  }

  it("takes a press moved under the threshold as a click and one moved to it as a drag", async () => {
    const page = await listPage();
    await page.mouse.move(x, 40);
    await page.mouse.down();
    await page.mouse.move(x + 3, 40 + 3.9);
    expect((await state(page)).dragging).toBeUndefined();
    await page.mouse.up();
    expect(await state(page)).toMatchObject({ clicks: [0], moves: [] });

    await page.mouse.move(x, 40);
    await page.mouse.down();
    await page.mouse.move(x + 3, 40 + 4);
    expect((await state(page)).dragging).toBe(0);
    await page.mouse.up();
    // The click after a drag belongs to the drag.
    expect(await state(page)).toMatchObject({ clicks: [0], moves: [], dragging: undefined });
  });

  it("moves the first item after the last and the last before the first", async () => {
    const page = await listPage();
    const drag = async (fromY: number, toY: number) => {
      await page.mouse.move(x, fromY);
      await page.mouse.down();
      await page.mouse.move(x, toY, { steps: 4 });
      expect((await state(page)).line).toBe(1);
      await page.mouse.up();
    };
    await drag(40, 135);
    await drag(120, 25);
    expect(await state(page)).toMatchObject({ moves: [[0, 2], [2, 0]], line: 0, clicks: [] });
  });

  it("shows no line over an item's own slot and drops nothing there", async () => {
    const page = await listPage();
    await page.mouse.move(x, 70);
    await page.mouse.down();
    await page.mouse.move(x, 95, { steps: 4 });
    expect(await state(page)).toMatchObject({ dragging: 1, line: 0 });
    await page.mouse.up();
    expect((await state(page)).moves).toEqual([]);
  });

  it("ends the gesture without a move on the first move after a release it did not see", async () => {
    const page = await listPage();
    await page.mouse.move(x, 40);
    await page.mouse.down();
    await page.mouse.move(x, 135, { steps: 4 });
    expect(await state(page)).toMatchObject({ dragging: 0, line: 1 });
    // The button came up outside the window: the next move arrives with no button held.
    await page.evaluate(() =>
      document.dispatchEvent(new PointerEvent("pointermove", { clientX: 100, clientY: 130, buttons: 0 })),
    );
    expect(await state(page)).toMatchObject({ dragging: undefined, line: 0, moves: [] });
    await page.mouse.up();
    expect((await state(page)).moves).toEqual([]);
  });

  it("cancels on Escape while the button is held", async () => {
    const page = await listPage();
    await page.mouse.move(x, 40);
    await page.mouse.down();
    await page.mouse.move(x, 135, { steps: 4 });
    await page.keyboard.press("Escape");
    expect(await state(page)).toMatchObject({ dragging: undefined, line: 0 });
    await page.mouse.move(x, 130);
    expect((await state(page)).line).toBe(0);
    await page.mouse.up();
    expect(await state(page)).toMatchObject({ moves: [], clicks: [] });
    expect(opened?.problems).toEqual([]);
  });
});
