import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openProjectPage } from "./project_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  // Nothing the window did may have failed.
  expect(opened?.problems ?? []).toEqual([]);
  await opened?.close();
  opened = undefined;
});

async function open(viewport?: { width: number; height: number }): Promise<Page> {
  opened = await openProjectPage({}, viewport);
  return opened.page;
}

const resizer = (page: Page, label: string) => page.getByRole("separator", { name: label });

async function width(page: Page, label: string): Promise<number> {
  return Number(await resizer(page, label).getAttribute("aria-valuenow"));
}

// Drags the resizer's middle to the window's x, in steps.
async function dragTo(page: Page, label: string, x: number): Promise<void> {
  const box = await resizer(page, label).boundingBox();
  if (!box) throw new Error(`${label} is not laid out`);
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(x, y, { steps: 4 });
  await page.mouse.up();
}

async function columnWidths(page: Page) {
  return page.evaluate(() => {
    const of = (selector: string) => document.querySelector(selector)?.getBoundingClientRect().width ?? NaN;
    return {
      explorer: of("nav.panel-layout-side"),
      clip: of(".panel-layout-clip"),
      inspector: of("aside.panel-layout-side"),
      modulation: of(".panel-layout-modulation"),
    };
  });
}

const minWidth = (page: Page) => page.evaluate(() => globalThis.__vessikFake.window().minWidth);
const toggleModulation = (page: Page) => page.locator(".toolbar-right button").nth(2).click();

describe("resizing the columns", () => {
  const explorer = "Resize the explorer";
  const inspector = "Resize the inspector";
  const modulation = "Resize the modulation panel";

  // The window is 1600 px wide, so the clip column always has more to give than the table's maximum asks.
  it.each([
    { label: explorer, column: "explorer", wider: 1590, narrower: 5, max: 600, min: 180, initial: 260 },
    { label: inspector, column: "inspector", wider: 5, narrower: 1590, max: 600, min: 240, initial: 300 },
    { label: modulation, column: "modulation", wider: 5, narrower: 1590, max: 600, min: 280, initial: 340 },
  ] as const)("stops at its limits and restores its initial width on a double click: $label", async (row) => {
    const page = await open();
    if (row.label === modulation) await toggleModulation(page);
    await dragTo(page, row.label, row.wider);
    expect(await width(page, row.label)).toBe(row.max);
    expect((await columnWidths(page))[row.column]).toBe(row.max);
    await dragTo(page, row.label, row.narrower);
    expect(await width(page, row.label)).toBe(row.min);
    await resizer(page, row.label).dblclick();
    expect(await width(page, row.label)).toBe(row.initial);
    expect((await columnWidths(page))[row.column]).toBe(row.initial);
  });

  it("grows a column only as far as the clip column can give up space above 400", async () => {
    const page = await open({ width: 1400, height: 800 });
    await dragTo(page, explorer, 1390);
    // 1400 - 300 - 3 × 3 - 400 leaves the explorer 691, more than its 600.
    expect(await width(page, explorer)).toBe(600);
    await dragTo(page, inspector, 5);
    // The clip column had 1400 - 600 - 300 - 9 = 491, so 91 to give.
    expect(await width(page, inspector)).toBe(391);
    expect((await columnWidths(page)).clip).toBe(400);
    await dragTo(page, explorer, 5);
    expect(await width(page, explorer)).toBe(180);
    // Narrow the window: the clip column now has 1000 - 180 - 391 - 9 = 420 to share, so a double click can't
    // restore the explorer's 260 but only 180 + 20.
    await page.setViewportSize({ width: 1000, height: 800 });
    await resizer(page, explorer).dblclick();
    expect(await width(page, explorer)).toBe(200);
    expect((await columnWidths(page)).clip).toBe(400);
  });

  it("keeps the window's minimum width in step with the columns and the modulation panel", async () => {
    const page = await open();
    // 260 + 300 + 3 gaps of 3 px + 400.
    await expect.poll(() => minWidth(page)).toBe(969);
    await toggleModulation(page);
    await expect.poll(() => minWidth(page)).toBe(1309);
    await dragTo(page, explorer, (await resizer(page, explorer).boundingBox())!.x + 4 + 40);
    await expect.poll(() => minWidth(page)).toBe(1349);
    await toggleModulation(page);
    await expect.poll(() => minWidth(page)).toBe(1009);
  });

  it("shows that a resizer is dragged and turns text selection off meanwhile", async () => {
    const page = await open();
    const box = (await resizer(page, explorer).boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, 300);
    await page.mouse.down();
    await page.mouse.move(box.x + 100, 300, { steps: 4 });
    const during = await page.evaluate(() => {
      const layout = document.querySelector(".panel-layout")!;
      return {
        resizing: layout.classList.contains("panel-layout-resizing"),
        select: getComputedStyle(layout).userSelect,
      };
    });
    await page.mouse.up();
    expect(during).toEqual({ resizing: true, select: "none" });
    expect(await page.locator(".panel-layout-resizing").count()).toBe(0);
  });
});
