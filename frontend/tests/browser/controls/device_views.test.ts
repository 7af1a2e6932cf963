import { afterEach, describe, expect, it } from "vitest";
import type { RecordedPage } from "../support/page";
import { openControlsPage } from "./controls_page";

let opened: RecordedPage | undefined;
afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

type Box = { left: number; top: number; width: number; height: number };

type ViewKind = Parameters<typeof globalThis.__vessikControls.mountDeviceView>[0];

// Mounts the view and waits until `ready` (its drawing by default) has been laid out.
async function mountView(kind: ViewKind, width: number, height: number, ready = ".device-drawing-graph") {
  opened = await openControlsPage();
  const page = opened.page;
  await page.evaluate(
    ([k, w, h]) => globalThis.__vessikControls.mountDeviceView(k, w, h),
    [kind, width, height] as const,
  );
  await page.waitForFunction((selector) => {
    const element = document.querySelector(selector);
    return element !== null && element.getBoundingClientRect().height > 0;
  }, ready);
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

  it.each([
    ["chorus", 62, [0, 1, 0, 1]],
    ["flanger", 58, [0, 1, 2, 0, 2]],
  ] as const)("puts the %s's %s px knobs in their columns", async (kind, cell, columns) => {
    const { boxes } = await mountView(kind, 300, 200, `.${kind}-device-knob`);
    const knobs = await boxes(`.${kind}-device-knob`);
    const sizes = knobs.map((knob) => [Math.round(knob.width), Math.round(knob.height)]);
    expect(sizes).toEqual(columns.map(() => [cell, cell]));
    const lefts = [...new Set(knobs.map((knob) => Math.round(knob.left)))].sort((a, b) => a - b);
    expect(knobs.map((knob) => lefts.indexOf(Math.round(knob.left)))).toEqual(columns);
    // Two rows: the first three (or two) knobs above the rest.
    const rowOf = (knob: Box) => (knob.top > knobs[0]!.top + cell ? 1 : 0);
    expect(knobs.map(rowOf)).toEqual(columns.map((_, index) => (index < lefts.length ? 0 : 1)));
  });

  it("shows a mono output as two equal horizontal bars under a centred balance marker", async () => {
    // The level cell gets what the balance meter and the knob leave of the height: wide and low.
    const { page, boxes } = await mountView("pan", 120, 150, ".pan-device-level svg");
    const bars = await page.waitForFunction(() => {
      const rects = [...document.querySelectorAll(`.pan-device-level clipPath[id^="level-meter-rms-clip"] rect`)];
      const sizes = rects.map((rect) => ["x", "y", "width", "height"].map((name) => Number(rect.getAttribute(name))));
      return sizes.length === 2 && sizes.every((size) => size[2]! > 0) ? sizes : undefined;
    });
    const [left, right] = (await bars.jsonValue()) as number[][];
    // One above the other, each as long as the other.
    expect(left![0]).toBe(right![0]);
    expect(right![1]).toBeGreaterThan(left![1]!);
    expect([left![2], left![3]]).toEqual([right![2], right![3]]);
    const [cell] = await boxes(".pan-device-level svg");
    expect(cell!.width).toBeGreaterThan(cell!.height);
    const [track] = await boxes(".pan-balance-meter-track");
    const [marker] = await boxes(".pan-balance-meter-marker");
    expect(marker!.left + marker!.width / 2).toBeCloseTo(track!.left + track!.width / 2, 0);
    const [knob] = await boxes(".pan-device-knob");
    expect([Math.round(knob!.width), Math.round(knob!.height)]).toEqual([60, 60]);
  });

  it("dims an inert subtractive knob once, through its cell", async () => {
    const { page } = await mountView("subtractive", 520, 220, ".subtractive-device-knob");
    const opacities = await page.evaluate(() => {
      const cell = document.querySelector(".subtractive-device-inert")!;
      return [getComputedStyle(cell).opacity, getComputedStyle(cell.querySelector(".knob")!).opacity];
    });
    expect(opacities).toEqual(["0.4", "1"]);
  });
});
