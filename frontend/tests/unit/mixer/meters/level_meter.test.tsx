import { cleanup, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LevelGrid } from "../../../../src/mixer/meters/level_grid";
import { LevelMeter } from "../../../../src/mixer/meters/level_meter";
import { LevelMeterBars } from "../../../../src/mixer/meters/level_meter_bars";
import { fullScale, gainScale } from "../../../../src/mixer/meters/meter_scale_model";

// jsdom lays nothing out: each meter part gets the size its class names here.
const sizes = new Map<string, { width: number; height: number }>();
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return sizes.get(this.className)?.width ?? 0;
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return sizes.get(this.className)?.height ?? 0;
  });
});
afterEach(() => {
  cleanup();
  sizes.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const settle = async () => {
  await Promise.resolve();
  vi.advanceTimersToNextFrame();
};

// Rounded so that expected positions can be written as decimals.
const numbers = (element: Element, names: string[]) =>
  names.map((name) => Number(Number(element.getAttribute(name)).toFixed(6)));

describe("LevelMeterBars", () => {
  it("draws a vertical stereo meter: gutter, tracks, zero line, clipped fills and hold lines", async () => {
    sizes.set("level-meter-bars", { width: 9, height: 100 });
    const { container } = render(() => <LevelMeterBars rms={[1, 0.1]} peak={[1, 0.5]} range={fullScale} />);
    await settle();
    const svg = container.querySelector("svg") as SVGSVGElement;
    expect([svg.getAttribute("viewBox"), svg.getAttribute("preserveAspectRatio")]).toEqual(["0 0 9 100", "none"]);
    const [peakClip, rmsClip] = [...svg.querySelectorAll("clipPath")];
    const gradient = svg.querySelector("linearGradient") as SVGLinearGradientElement;
    const id = /^level-meter-peak-clip-(\d+)$/.exec(peakClip?.id ?? "")?.[1];
    expect(id).toBeDefined();
    expect([rmsClip?.id, gradient.id]).toEqual([`level-meter-rms-clip-${id}`, `level-meter-gradient-${id}`]);
    expect(numbers(gradient, ["x1", "y1", "x2", "y2"])).toEqual([0, 1, 0, 0]);

    const rects = (parent: Element | undefined | null) =>
      [...(parent?.querySelectorAll("rect") ?? [])].map((rect) => numbers(rect, ["x", "y", "width", "height"]));
    // 1.0 sits at 0 dB, 85% of the 98 px inner length; 0.1 at -20 dB, 42.5%.
    expect(rects(rmsClip)).toEqual([
      [1, 15.7, 3, 83.3],
      [5, 57.35, 3, 41.65],
    ]);
    expect(rects(peakClip)[1]?.[3]).toBeGreaterThan(rects(rmsClip)[1]?.[3] as number);
    expect(rects(svg.querySelector(".level-meter-tracks"))).toEqual([
      [1, 1, 3, 98],
      [5, 1, 3, 98],
    ]);
    const gutter = svg.querySelector(".level-meter-gutter") as SVGRectElement;
    expect([gutter.getAttribute("rx"), gutter.style.fill]).toEqual([
      "2",
      "var(--level-meter-gutter-color, color-mix(in srgb, var(--level-meter-track-color, #282828) 88%, black))",
    ]);
    const zero = svg.querySelector(".level-meter-zero-line") as SVGLineElement;
    expect(numbers(zero, ["x1", "x2", "y1", "y2"])).toEqual([0, 9, 15.7, 15.7]);
    const peakFill = svg.querySelector(".level-meter-peak-fill") as SVGRectElement;
    const rmsFill = svg.querySelector(".level-meter-rms-fill") as SVGRectElement;
    expect([
      peakFill.getAttribute("clip-path"),
      peakFill.getAttribute("opacity"),
      rmsFill.getAttribute("clip-path"),
    ]).toEqual([`url(#level-meter-peak-clip-${id})`, "0.5", `url(#level-meter-rms-clip-${id})`]);
    expect(rmsFill.getAttribute("fill")).toBe(`url(#level-meter-gradient-${id})`);
    const holds = [...svg.querySelectorAll(".level-meter-peak-hold")].map((line) => numbers(line, ["x1", "x2", "y1"]));
    expect(holds).toEqual([
      [1, 4, 15.7],
      [5, 8, expect.closeTo(1 + 98 * (1 - fullScale.dbToRatio(20 * Math.log10(0.5))), 5)],
    ]);
    // The drawing order: definitions, gutter, tracks, zero line, peak fill, rms fill, hold lines.
    expect([...svg.children].map((child) => child.getAttribute("class") ?? child.tagName)).toEqual([
      "defs",
      "level-meter-gutter",
      "level-meter-tracks",
      "level-meter-zero-line",
      "level-meter-peak-fill",
      "level-meter-rms-fill",
      "level-meter-peak-hold",
      "level-meter-peak-hold",
    ]);
  });

  it("gives every meter its own definition ids", async () => {
    sizes.set("level-meter-bars", { width: 9, height: 100 });
    const { container } = render(() => (
      <>
        <LevelMeterBars rms={[0]} peak={[0]} range={fullScale} />
        <LevelMeterBars rms={[0]} peak={[0]} range={fullScale} />
      </>
    ));
    const ids = [...container.querySelectorAll("[id]")].map((element) => element.id);
    expect(new Set(ids).size).toBe(6);
  });

  it("draws a horizontal meter left to right, the zero line top to bottom, in the given track colour", async () => {
    sizes.set("level-meter-bars", { width: 100, height: 20 });
    const { container } = render(() => (
      <LevelMeterBars rms={[1, 1]} peak={[1, 1]} range={gainScale} trackColor="red" showZeroLine={true} />
    ));
    await settle();
    const gradient = container.querySelector("linearGradient") as SVGLinearGradientElement;
    expect(numbers(gradient, ["x1", "y1", "x2", "y2"])).toEqual([0, 0, 1, 0]);
    const rms = [...container.querySelectorAll("clipPath")[1]?.querySelectorAll("rect") ?? []];
    expect(rms.map((rect) => numbers(rect, ["x", "y", "width", "height"]))).toEqual([
      [1, 1, 83.3, 8.5],
      [1, 10.5, 83.3, 8.5],
    ]);
    const zero = container.querySelector(".level-meter-zero-line") as SVGLineElement;
    expect(numbers(zero, ["x1", "x2", "y1", "y2"])).toEqual([84.3, 84.3, 0, 20]);
    const track = container.querySelector(".level-meter-tracks rect") as SVGRectElement;
    expect(track.style.fill).toBe("red");
    expect((container.querySelector(".level-meter-gutter") as SVGRectElement).style.fill).toContain("red 88%");
    expect(container.querySelectorAll("stop")).toHaveLength(7);
  });

  it("draws no bars where there is no room and leaves out the zero line when asked", async () => {
    sizes.set("level-meter-bars", { width: 2, height: 50 });
    const { container } = render(() => (
      <LevelMeterBars rms={[1, 1]} peak={[1, 1]} range={fullScale} showZeroLine={false} />
    ));
    await settle();
    const shapes = container.querySelectorAll("clipPath rect, .level-meter-tracks rect, .level-meter-peak-hold");
    expect(shapes).toHaveLength(0);
    expect(container.querySelector(".level-meter-zero-line")).toBeNull();
  });

  it("follows the readings on the frame loop and keeps its shapes while they hold still", async () => {
    sizes.set("level-meter-bars", { width: 8, height: 100 });
    const [rms, setRms] = createSignal([0.1]);
    const { container } = render(() => <LevelMeterBars rms={rms()} peak={[1]} range={fullScale} />);
    await settle();
    const bar = () => container.querySelectorAll("clipPath")[1]?.querySelector("rect") as SVGRectElement;
    const shown = bar();
    const height = Number(shown.getAttribute("height"));
    setRms([0.1]);
    vi.advanceTimersToNextFrame();
    expect(bar()).toBe(shown);
    setRms([1]);
    vi.advanceTimersToNextFrame();
    expect(Number(bar().getAttribute("height"))).toBeGreaterThan(height);
    expect(bar()).toBe(shown);
  });
});

describe("LevelGrid and LevelMeter", () => {
  it("marks each tick with its magnitude, clamped inside the column", async () => {
    sizes.set("level-grid", { width: 15, height: 98 });
    const { container } = render(() => <LevelGrid ticks={fullScale.ticks} dbToRatio={fullScale.dbToRatio} />);
    await settle();
    const marks = [...container.querySelectorAll("g")];
    expect(marks.map((mark) => mark.querySelector("text")?.textContent)).toEqual([
      "12", "6", "0", "3", "6", "9", "12", "18", "24", "30", "40", "60",
    ]);
    const line = marks[2]?.querySelector("line") as SVGLineElement;
    expect(numbers(line, ["x1", "x2", "y1"])).toEqual([0, 3, 14.7]);
    expect(marks[0]?.querySelector("text")?.getAttribute("y")).toBe("0.5");
    expect(marks.at(-1)?.querySelector("text")?.getAttribute("y")).toBe("97.5");
  });

  it("puts the bars beside the tick column of the full scale unless given another", async () => {
    sizes.set("level-meter-bars", { width: 9, height: 100 });
    sizes.set("level-grid", { width: 15, height: 98 });
    const [range, setRange] = createSignal(fullScale);
    const { container } = render(() => <LevelMeter rms={[0.5, 0.5]} peak={[0.5, 0.5]} range={range()} />);
    await settle();
    const labels = () => [...container.querySelectorAll(".level-meter-grid text")].map((text) => text.textContent);
    expect(container.querySelector(".level-meter > .level-meter-bars")).not.toBeNull();
    expect(labels()).toHaveLength(12);
    setRange(gainScale);
    expect(labels()).toEqual(["6", "0", "6", "12", "24", "48"]);
  });
});
