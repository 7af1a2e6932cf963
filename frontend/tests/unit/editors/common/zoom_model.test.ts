import { describe, expect, it } from "vitest";
import { horizontalZoom, initialPixelsPerBeat, zoomKeyStep } from "../../../../src/editors/common/zoom_model";

const key = (text: string, modifiers: { ctrl?: boolean; meta?: boolean; shift?: boolean } = { ctrl: true }) => ({
  key: text,
  ctrlKey: modifiers.ctrl ?? false,
  metaKey: modifiers.meta ?? false,
  shiftKey: modifiers.shift ?? false,
});

describe("zoom keys", () => {
  it.each([
    ["Ctrl =", key("="), { factor: 1.25, vertical: false }],
    ["Ctrl +", key("+"), { factor: 1.25, vertical: false }],
    ["Meta -", key("-", { meta: true }), { factor: 0.8, vertical: false }],
    ["Ctrl Shift _", key("_", { ctrl: true, shift: true }), { factor: 0.8, vertical: true }],
    ["Ctrl Shift +", key("+", { ctrl: true, shift: true }), { factor: 1.25, vertical: true }],
    ["= alone", key("=", {}), undefined],
    ["Ctrl 0", key("0"), undefined],
  ])("%s", (_name, event, expected) => {
    expect(zoomKeyStep(event)).toEqual(expected);
  });
});

// Start -4, margin 16, header 46: content x of beat b is (b + 4) × ppb + 16.
const view = (pixelsPerBeat: number, scrollLeft: number) => ({ pixelsPerBeat, scrollLeft, start: -4, edgeMargin: 16 });
const beatUnder = (ppb: number, scrollLeft: number, anchor: number) => -4 + (scrollLeft + anchor - 46 - 16) / ppb;

describe("horizontal zoom", () => {
  it.each([
    ["in", 20, 300, 1.25, 25],
    ["out", 20, 300, 0.8, 16],
    ["in at the upper limit", 400, 5000, 1.25, 400],
    ["past the upper limit", 350, 5000, 1.25, 400],
    ["out past the lower limit", 4.5, 0, 0.8, 4],
    ["out at the lower limit", 4, 0, 0.8, 4],
  ])("zooming %s keeps the anchor's beat in place", (_name, ppb, scrollLeft, factor, expected) => {
    const anchor = 246;
    const zoomed = horizontalZoom(view(ppb, scrollLeft), factor, anchor, 46);
    expect(zoomed?.pixelsPerBeat).toBeCloseTo(expected, 12);
    const before = beatUnder(ppb, scrollLeft, anchor);
    // Unless the scroll position would fall below 0, the same beat stays under the anchor.
    const zoomedScroll = zoomed?.scrollLeft ?? 0;
    if (zoomedScroll > 0) expect(beatUnder(expected, zoomedScroll, anchor)).toBeCloseTo(before, 9);
  });

  it("re-anchors the scroll position at a limit", () => {
    // 400 px per beat with the anchor's beat placed off where it would be: the zoom stays, the scroll moves.
    const zoomed = horizontalZoom(view(400, 1000), 1.25, 246, 46);
    expect(zoomed).toEqual({ pixelsPerBeat: 400, scrollLeft: 1000 });
  });

  it("never scrolls before 0 and does nothing without a zoom", () => {
    expect(horizontalZoom(view(20, 0), 0.8, 300, 46)?.scrollLeft).toBe(0);
    expect(horizontalZoom(view(0, 0), 1.25, 300, 46)).toBeUndefined();
  });

  it("fits the initial range into the viewport, less 32 px", () => {
    expect(initialPixelsPerBeat(432, -4, 36)).toBe(10);
    expect(initialPixelsPerBeat(20, -4, 36)).toBe(0);
  });
});
