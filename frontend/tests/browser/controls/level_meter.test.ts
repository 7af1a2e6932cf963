import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openControlsPage } from "./controls_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

interface Drawn {
  svg: { width: number; height: number };
  rms: { x: number; y: number; width: number; height: number }[];
  ticks: number;
  gridWidth: number;
}

// Mounts a meter with a loud first and a quiet second channel and waits until its bars are laid out.
async function meter(width: number, height: number): Promise<Drawn> {
  opened = await openControlsPage();
  const page: Page = opened.page;
  await page.evaluate(
    ([w, h]) => globalThis.__vessikControls.mountLevelMeter(w as number, h as number, [1, 0.1], [1, 0.5]),
    [width, height],
  );
  // The bars follow the readings from the first frame on: wait for that frame, not only for the bars.
  await page.waitForFunction(() => {
    const bars = document.querySelectorAll("clipPath[id^='level-meter-rms-clip'] rect");
    return bars.length === 2 && Number(bars[0]!.getAttribute("width")) > 0 && Number(bars[0]!.getAttribute("height")) > 0;
  });
  return page.evaluate(() => {
    const svg = document.querySelector(".level-meter-bars svg") as SVGSVGElement;
    const read = (element: Element, name: string) => Number(element.getAttribute(name));
    return {
      svg: { width: svg.getBoundingClientRect().width, height: svg.getBoundingClientRect().height },
      rms: [...document.querySelectorAll("clipPath[id^='level-meter-rms-clip'] rect")].map((rect) => ({
        x: read(rect, "x"),
        y: read(rect, "y"),
        width: read(rect, "width"),
        height: read(rect, "height"),
      })),
      ticks: document.querySelectorAll(".level-grid text").length,
      gridWidth: (document.querySelector(".level-meter-grid") as HTMLElement).getBoundingClientRect().width,
    };
  });
}

describe("level meter in Chromium", () => {
  it.each([
    [24, 120],
    [40, 300],
  ])("draws a vertical stereo meter %s×%s, bars inside the inner area, the louder taller", async (width, height) => {
    const drawn = await meter(width, height);
    // The tick column takes 15 px beside the bars.
    expect(drawn.gridWidth).toBe(15);
    expect(drawn.ticks).toBe(12);
    expect(drawn.svg).toEqual({ width: width - 15, height });
    for (const bar of drawn.rms) {
      expect(bar.x).toBeGreaterThanOrEqual(1);
      expect(bar.x + bar.width).toBeLessThanOrEqual(drawn.svg.width - 1 + 1e-9);
      expect(bar.y).toBeGreaterThanOrEqual(1);
      expect(bar.y + bar.height).toBeCloseTo(height - 1, 6);
    }
    const [loud, quiet] = drawn.rms;
    expect(loud?.height).toBeGreaterThan(quiet?.height ?? Infinity);
    expect(quiet?.height).toBeGreaterThan(0);
  });

  it.each([
    [215, 20],
    [415, 40],
  ])("draws a horizontal meter %s×%s from the left, the louder bar longer", async (width, height) => {
    const drawn = await meter(width, height);
    expect(drawn.svg).toEqual({ width: width - 15, height });
    for (const bar of drawn.rms) {
      expect(bar.x).toBe(1);
      expect(bar.x + bar.width).toBeLessThanOrEqual(drawn.svg.width - 1);
      expect(bar.y).toBeGreaterThanOrEqual(1);
      expect(bar.y + bar.height).toBeLessThanOrEqual(height - 1 + 1e-9);
    }
    const [loud, quiet] = drawn.rms;
    expect(loud?.width).toBeGreaterThan(quiet?.width ?? Infinity);
    expect(loud?.y).toBeLessThan(quiet?.y ?? -Infinity);
  });
});
