import { createRoot, createSignal } from "solid-js";
import { describe, expect, it, vi } from "vitest";
import { beatViewport, type ScrollElement } from "../../../../src/editors/common/beat_viewport";
import { createInitialZoom, zoomGestures, zoomHorizontally } from "../../../../src/editors/common/zoom";

// 546 px wide with a 46 px header: a 500 px axis; the element scrolls up to 454 px.
function setup(scrollLeft = 0) {
  const element: ScrollElement = { scrollLeft, scrollTop: 0, scrollWidth: 1000, clientWidth: 546 };
  const [pixelsPerBeat, setPixelsPerBeat] = createSignal(10);
  const [reached, setReached] = createSignal({ start: 0, end: 0 });
  const viewport = createRoot(() =>
    beatViewport({
      bodyEnd: () => 16,
      reached,
      pixelsPerBeat,
      viewportWidth: () => 500,
      edgeMargin: () => 16,
      scrollElement: () => element,
    }),
  );
  // Where a beat is on screen, relative to the axis's left edge.
  const onScreen = (beat: number) => viewport.beatToX(beat) - element.scrollLeft;
  return { element, viewport, pixelsPerBeat, setPixelsPerBeat, setReached, onScreen };
}

const wheel = (deltaX: number, deltaY: number, init: WheelEventInit = {}) =>
  new WheelEvent("wheel", { deltaX, deltaY, cancelable: true, ...init });

describe("beatViewport", () => {
  it("maps beats to content x over a range that reaches the visible edge", () => {
    const { viewport, element } = setup(100);
    expect([viewport.start(), viewport.end(), viewport.width()]).toEqual([-4, 42.8, 500]);
    expect(viewport.beatToX(0)).toBe(56);
    expect(viewport.xToBeat(56)).toBe(0);
    // The first evaluation only records the start.
    expect(element.scrollLeft).toBe(100);
    viewport.handleScroll();
    expect(viewport.end()).toBeCloseTo(52.8, 12);
  });

  it("holds the music still when the range start moves", () => {
    const { viewport, element, setReached, onScreen } = setup(200);
    viewport.handleScroll();
    const before = onScreen(2);
    setReached({ start: -5, end: 0 });
    expect(viewport.start()).toBe(-8);
    expect(element.scrollLeft).toBe(240);
    expect(onScreen(2)).toBe(before);
  });

  it.each([
    ["the start moves with the shift", { start: 0, end: 0 }, -4],
    ["the start stays put", { start: -20, end: 0 }, -20],
  ])("shifting keeps the same music under the same pixels when %s", (_name, reached, start) => {
    const { viewport, setReached, onScreen } = setup(0);
    setReached(reached);
    expect(viewport.start()).toBe(start);
    viewport.handleScroll();
    const before = onScreen(5);
    viewport.shift(-2);
    // The content then moves by -2 beats: what was at beat 5 is at beat 3.
    expect(onScreen(3)).toBeCloseTo(before, 9);
  });

  it("grows the range left by a sideways overshoot at scroll 0", () => {
    const { viewport, element } = setup(0);
    const event = wheel(-30, 4);
    viewport.handleWheel(event);
    expect(event.defaultPrevented).toBe(true);
    expect(viewport.start()).toBe(-7);
    expect(element.scrollLeft).toBe(0);
    expect(element.scrollTop).toBe(4);
    // The axis now shows the 30 px that were before its start.
    expect(viewport.xToBeat(element.scrollLeft + 16)).toBe(-7);
  });

  it("grows the range right by an overshoot past the end", () => {
    const { viewport, element } = setup(450);
    viewport.handleScroll();
    viewport.handleWheel(wheel(14, 0));
    expect(element.scrollLeft).toBe(464);
    expect(viewport.end()).toBeCloseTo(-4 + (464 + 468) / 10, 9);
    expect(viewport.start()).toBe(-4);
  });

  it.each([
    ["with Ctrl", wheel(-30, 0, { ctrlKey: true })],
    ["with Meta", wheel(-30, 0, { metaKey: true })],
    ["mostly vertical", wheel(-30, 30)],
  ])("leaves a wheel %s to the browser", (_name, event) => {
    const { viewport, element } = setup(0);
    viewport.handleWheel(event);
    expect(event.defaultPrevented).toBe(false);
    expect([viewport.start(), element.scrollLeft]).toEqual([-4, 0]);
  });

  it("leaves wheels to the browser while there is no zoom", () => {
    const { viewport, setPixelsPerBeat } = setup(0);
    setPixelsPerBeat(0);
    const event = wheel(-30, 0);
    viewport.handleWheel(event);
    expect(event.defaultPrevented).toBe(false);
  });
});

describe("zoom", () => {
  it.each([
    ["in", 10, 1.25, 12.5],
    ["out", 10, 0.8, 8],
    ["in at the limit", 400, 1.25, 400],
    ["out to the limit", 4.5, 0.5, 4],
  ])("zooms %s around the anchor's beat", (_name, from, factor, to) => {
    const { viewport, element, pixelsPerBeat, setPixelsPerBeat } = setup(0);
    setPixelsPerBeat(from);
    element.scrollLeft = 300;
    viewport.handleScroll();
    const axis = {
      pixelsPerBeat,
      setPixelsPerBeat,
      scrollElement: () => element,
      start: viewport.start,
      edgeMargin: () => 16,
    };
    const anchor = 46 + 250;
    const beat = viewport.xToBeat(element.scrollLeft + anchor - 46);
    zoomHorizontally(axis, factor, anchor, 46);
    expect(pixelsPerBeat()).toBeCloseTo(to, 12);
    expect(viewport.xToBeat(element.scrollLeft + anchor - 46)).toBeCloseTo(beat, 9);
  });

  it("sets the first zoom once, when the viewport first has a width", () => {
    const [width, setWidth] = createSignal(0);
    const set = vi.fn();
    createRoot(() =>
      createInitialZoom({ viewportWidth: width, start: () => -4, end: () => 24, setPixelsPerBeat: set }),
    );
    expect(set).not.toHaveBeenCalled();
    setWidth(312);
    setWidth(900);
    expect(set.mock.calls).toEqual([[10]]);
  });

  it("zooms by Ctrl wheel and pinch at the pointer through listeners that are not passive", () => {
    const element = document.createElement("div");
    element.getBoundingClientRect = () => DOMRect.fromRect({ x: 100, y: 50, width: 400, height: 300 });
    const added = vi.spyOn(element, "addEventListener");
    const calls: string[] = [];
    const detach = zoomGestures(
      element,
      (factor, anchor) => calls.push(`h ${factor.toFixed(4)} ${anchor}`),
      (factor, anchor) => calls.push(`v ${factor.toFixed(4)} ${anchor}`),
    );
    expect(added.mock.calls.map(([type, , options]) => [type, options])).toEqual(
      ["wheel", "gesturestart", "gesturechange", "gestureend"].map((type) => [type, { passive: false }]),
    );

    const zoomIn = wheel(0, -100, { ctrlKey: true, clientX: 300, clientY: 80 });
    element.dispatchEvent(zoomIn);
    element.dispatchEvent(wheel(0, 50, { metaKey: true, shiftKey: true, clientX: 300, clientY: 80 }));
    const plain = wheel(0, -100, { clientX: 300 });
    element.dispatchEvent(plain);
    expect([zoomIn.defaultPrevented, plain.defaultPrevented]).toEqual([true, false]);

    const gesture = (type: string, scale: number) => {
      const event = Object.assign(new Event(type, { cancelable: true }), { scale, clientX: 150, clientY: 60 });
      element.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect([gesture("gesturestart", 1), gesture("gesturechange", 2), gesture("gesturechange", 3)]).toEqual([
      true,
      true,
      true,
    ]);
    expect(gesture("gestureend", 3)).toBe(true);
    gesture("gesturestart", 1);
    gesture("gesturechange", 0.5);

    detach();
    element.dispatchEvent(wheel(0, -100, { ctrlKey: true }));
    gesture("gesturechange", 4);
    expect(calls).toEqual([
      `h ${Math.exp(0.2).toFixed(4)} 200`,
      `v ${Math.exp(-0.1).toFixed(4)} 30`,
      "h 2.0000 50",
      "h 1.5000 50",
      "h 0.5000 50",
    ]);
  });
});
