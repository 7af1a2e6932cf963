import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openControlsPage } from "./controls_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

type Box = { left: number; top: number; width: number; height: number };

async function mountView(kind: "compressor" | "filter" | "distortion", width: number, height: number) {
  opened = await openControlsPage();
  const page = opened.page;
  await page.evaluate(
    ([k, w, h]) => globalThis.__vessikControls.mountDeviceView(k, w, h),
    [kind, width, height] as const,
  );
  await page.waitForFunction(() => {
    const graph = document.querySelector(".device-drawing-graph");
    return graph !== null && graph.getBoundingClientRect().height > 0;
  });
  const boxes = (selector: string) =>
    page.evaluate(
      (s) =>
        [...document.querySelectorAll(s)].map((element): Box => {
          const { left, top, width, height } = element.getBoundingClientRect();
          return { left, top, width, height };
        }),
      selector,
    );
  return { page, boxes };
}

describe("device views in Chromium", () => {
  it("draws the compressor's curve square and as high as its display, beside three columns of knobs", async () => {
    const { boxes } = await mountView("compressor", 420, 200);
    const [display] = await boxes(".compressor-device-display");
    const [curve] = await boxes(".compressor-device-curve");
    expect(curve!.height).toBeCloseTo(display!.height, 0);
    expect(curve!.width).toBeCloseTo(curve!.height, 0);
    const knobs = await boxes(".compressor-device-knob");
    expect(knobs.map((knob) => Math.round(knob.width))).toEqual([56, 56, 56, 56, 56, 56]);
    expect(new Set(knobs.map((knob) => Math.round(knob.left))).size).toBe(3);
  });

  it.each([
    ["filter", ".filter-device-response", ".filter-response-curve", 2],
    ["distortion", ".distortion-device-curve", ".distortion-curve-line", 4],
  ] as const)(
    "lays the %s out as picker, drawing at most 72 px high and a row of knobs, lines keeping their width",
    async (kind, drawingSelector, curveSelector, columns) => {
      const { page, boxes } = await mountView(kind, 300, 260);
      const [device] = await boxes(`.${kind}-device`);
      const [drawing] = await boxes(drawingSelector);
      expect(drawing!.height).toBeCloseTo(72, 0);
      // The drawing spans every column, inside the view's padding.
      expect(drawing!.width).toBeGreaterThan(device!.width - 30);
      const controls = await boxes(`.${kind}-device-control`);
      expect(controls).toHaveLength(columns);
      expect(new Set(controls.map((control) => Math.round(control.top))).size).toBe(1);
      expect(controls.every((control) => control.top >= drawing!.top + drawing!.height)).toBe(true);
      const stroke = await page.evaluate((s) => {
        const style = getComputedStyle(document.querySelector(s)!);
        return [style.strokeWidth, style.getPropertyValue("vector-effect")];
      }, curveSelector);
      expect(stroke).toEqual(["1.5px", "non-scaling-stroke"]);
    },
  );
});
