import { describe, expect, it } from "vitest";
import { faderCardText, faderTooltipText, faderTop, faderValueAt } from "../../../src/controls/fader_model";
import { createMeterScale } from "../../../src/mixer/meters/meter_scale_model";

// -60 dB at the bottom, 0 dB three quarters up, +12 dB at the top.
const scale = createMeterScale(
  [
    [-60, 0],
    [0, 0.75],
    [12, 1],
  ],
  [],
);

describe("fader model", () => {
  it.each([
    { case: "top", offset: 0, snap: {}, db: 12 },
    { case: "bottom", offset: 100, snap: {}, db: -60 },
    { case: "beyond the bottom", offset: 130, snap: {}, db: -60 },
    { case: "rounded to 0.1 dB", offset: 20.3, snap: {}, db: 2.3 },
    { case: "within the threshold snaps", offset: 25.2, snap: { snapTo: 0, snapThreshold: 0.25 }, db: 0 },
    { case: "at the threshold snaps", offset: 24.6, snap: { snapTo: 0, snapThreshold: 0.2 }, db: 0 },
    { case: "beyond the threshold", offset: 24.4, snap: { snapTo: 0, snapThreshold: 0.25 }, db: 0.3 },
    { case: "no threshold leaves near values", offset: 25.2, snap: { snapTo: 0 }, db: -0.2 },
  ])("$case", ({ offset, snap, db }) => {
    expect(faderValueAt(scale, offset, 100, snap)).toBe(db);
  });

  it("takes a height of at least 1 px", () => {
    expect(faderValueAt(scale, 0.5, 0, {})).toBe(faderValueAt(scale, 0.5, 1, {}));
  });

  it("places levels from the top, clamped to the scale", () => {
    expect(faderTop(scale, 0)).toBeCloseTo(0.25);
    expect(faderTop(scale, 40)).toBe(0);
    expect(faderTop(scale, -Infinity)).toBe(1);
  });

  it("writes one decimal in the tooltip and drops zeros on the card", () => {
    expect(faderTooltipText(-3)).toBe("-3.0 dB");
    expect(faderCardText(-3)).toBe("-3 dB");
    expect(faderCardText(-0.04)).toBe("0 dB");
    expect(faderCardText(2.26)).toBe("2.3 dB");
  });
});
