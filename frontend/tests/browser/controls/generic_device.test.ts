import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openControlsPage } from "./controls_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

describe("generic device in Chromium", () => {
  it.each([180, 300])("fills a %s px high box with three square rows, growing sideways by columns", async (height) => {
    opened = await openControlsPage();
    const page = opened.page;
    await page.evaluate((h) => globalThis.__vessikControls.mountGenericDevice(h, 7), height);
    await page.waitForFunction(() => {
      const cell = document.querySelector(".generic-device-cell");
      return cell !== null && cell.getBoundingClientRect().height > 0;
    });
    const laid = await page.evaluate(() => {
      const grid = document.querySelector(".generic-device-knobs") as HTMLElement;
      const box = grid.getBoundingClientRect();
      const cells = [...document.querySelectorAll(".generic-device-cell")].map((cell) => cell.getBoundingClientRect());
      return {
        grid: { top: box.top, bottom: box.bottom, left: box.left, right: box.right },
        gap: parseFloat(getComputedStyle(grid).rowGap),
        cells: cells.map((cell) => ({ x: cell.left, y: cell.top, width: cell.width, height: cell.height })),
      };
    });
    const gridHeight = laid.grid.bottom - laid.grid.top;
    const size = (gridHeight - 2 * laid.gap) / 3;
    expect(laid.cells).toHaveLength(9);
    for (const cell of laid.cells) {
      expect(cell.width).toBeCloseTo(size, 0);
      expect(cell.height).toBeCloseTo(size, 0);
    }
    // Column by column: three distinct columns, the rows of each filling the grid's height.
    expect(new Set(laid.cells.map((cell) => Math.round(cell.x))).size).toBe(3);
    expect(laid.cells[2]!.y + laid.cells[2]!.height).toBeCloseTo(laid.grid.bottom, 0);
    expect(laid.cells[3]!.x).toBeGreaterThan(laid.cells[0]!.x);
    expect(laid.grid.right - laid.grid.left).toBeCloseTo(3 * size + 2 * laid.gap, 0);
  });
});
