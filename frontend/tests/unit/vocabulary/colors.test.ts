import { describe, expect, it } from "vitest";
import {
  darkShade,
  hueAndChroma,
  paletteColorCss,
  paletteName,
  rampColor,
  rampDarkColor,
  rampHighlightColor,
} from "../../../src/vocabulary/colors";

// The angle between two hues, whichever way round the circle is shorter.
function hueDistance(a: number, b: number): number {
  const d = Math.abs(a - b) % 360;
  return Math.min(d, 360 - d);
}

function channels(css: string): number[] {
  const match = /^rgb\((\d+) (\d+) (\d+)/.exec(css);
  if (!match) throw new Error(`not an sRGB colour: ${css}`);
  return match.slice(1).map(Number);
}

describe("the clip palette", () => {
  it.each([
    ["the first swatch", { palette_index: 0 }, 0, "Red"],
    ["the last swatch", { palette_index: 15 }, 337.5, "Pink"],
    ["an index past the names", { palette_index: 17 }, 22.5, "Color 17"],
    ["a clip without an index", undefined, 0, "Red"],
  ])("%s has its hue and name", (_, color, hue, name) => {
    const css = paletteColorCss(color);
    expect(hueDistance(hueAndChroma(css).hue, hue)).toBeLessThan(1);
    expect(paletteName(color)).toBe(name);
  });

  it("gives an alpha to the CSS colour only when asked", () => {
    expect(paletteColorCss({ palette_index: 3 })).not.toContain("/");
    expect(paletteColorCss({ palette_index: 3 }, 0.5)).toMatch(/ \/ 0\.5\)$/);
  });
});

describe("the value ramps", () => {
  it.each([
    [0, 260],
    [0.5, 142.5],
    [1, 25],
  ])("at %s have the hue %s", (fraction, hue) => {
    for (const css of [rampColor(fraction), rampDarkColor(fraction), rampHighlightColor(fraction, 0.5)]) {
      expect(hueDistance(hueAndChroma(css).hue, hue)).toBeLessThan(1.5);
    }
  });

  it("keeps fractions outside 0..1 at the nearer end", () => {
    expect(rampColor(-2)).toBe(rampColor(0));
    expect(rampColor(7)).toBe(rampColor(1));
  });

  it("lightens and desaturates the highlight as it lifts", () => {
    const plain = hueAndChroma(rampHighlightColor(0.5, 0));
    const lifted = hueAndChroma(rampHighlightColor(0.5, 1));
    expect(lifted.chroma).toBeLessThan(plain.chroma);
    expect(rampHighlightColor(0.5)).toBe(rampColor(0.5));
    const sum = (css: string) => channels(css).reduce((total, value) => total + value, 0);
    expect(sum(rampHighlightColor(0.5, 1))).toBeGreaterThan(sum(rampColor(0.5)));
  });

  it("clips colours outside the sRGB gamut channel by channel", () => {
    // Dark blue at this chroma lies outside sRGB: the red channel would go negative.
    for (const value of channels(darkShade(rampColor(0)))) {
      expect(value).toBeGreaterThanOrEqual(0);
      expect(value).toBeLessThanOrEqual(255);
    }
    expect(channels(darkShade(rampColor(0)))[0]).toBe(0);
  });
});

describe("hueAndChroma and darkShade", () => {
  it.each(["#808080", "white", "not a colour"])("read %s as a grey with hue 0", (color) => {
    const { hue, chroma } = hueAndChroma(color);
    expect(hue).toBe(0);
    expect(chroma).toBeLessThan(0.001);
  });

  it("keeps a colour's hue and chroma in its dark shade", () => {
    const color = rampHighlightColor(0.5, 1);
    const shade = darkShade(color);
    const [original, dark] = [hueAndChroma(color), hueAndChroma(shade)];
    expect(hueDistance(dark.hue, original.hue)).toBeLessThan(3);
    expect(dark.chroma).toBeCloseTo(original.chroma, 2);
    expect(channels(shade).every((value, index) => value < (channels(color)[index] ?? 0))).toBe(true);
  });
});
