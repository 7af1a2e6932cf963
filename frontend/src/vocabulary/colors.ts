// The clip palette and the value ramps. Both are defined in OKLCH and reach CSS as sRGB through chroma-js,
// which clips each channel that falls outside the gamut on its own; every view takes its colours from here,
// so the same inputs give the same colours everywhere. Pure.
import chroma, { type Color } from "chroma-js";
import type { ClipColor } from "../backend/protocol/values";

export const PALETTE_NAMES: readonly string[] = [
  "Red",
  "Vermilion",
  "Orange",
  "Amber",
  "Yellow",
  "Lime",
  "Green",
  "Emerald",
  "Teal",
  "Cyan",
  "Sky",
  "Blue",
  "Indigo",
  "Violet",
  "Magenta",
  "Pink",
];

export const PALETTE_SIZE = 16;

const paletteLightness = 0.55;
const paletteChroma = 0.12;

// A clip without a colour, or with an index that is no number, takes the first swatch.
export function paletteIndex(color: Partial<ClipColor> | null | undefined): number {
  const index = color?.palette_index;
  return typeof index === "number" && Number.isInteger(index) && index >= 0 ? index : 0;
}

export function paletteColor(color: Partial<ClipColor> | null | undefined, alpha?: number): Color {
  const hue = (paletteIndex(color) / PALETTE_SIZE) * 360;
  const base = chroma.oklch(paletteLightness, paletteChroma, hue);
  return alpha === undefined ? base : base.alpha(alpha);
}

export function paletteColorCss(color: Partial<ClipColor> | null | undefined, alpha?: number): string {
  return paletteColor(color, alpha).css();
}

export function paletteName(color: Partial<ClipColor> | null | undefined): string {
  const index = paletteIndex(color);
  return PALETTE_NAMES[index] ?? `Color ${index}`;
}

// Blue at 0, through green and yellow, to red at 1; fractions outside 0..1 take the nearer end.
export function rampHue(fraction: number): number {
  const f = Number.isFinite(fraction) ? Math.min(1, Math.max(0, fraction)) : 0;
  return 260 - 235 * f;
}

export function rampColor(fraction: number): string {
  return chroma.oklch(0.69, 0.12, rampHue(fraction)).css();
}

// `lift` from 0 to 1 lightens and desaturates the ramp colour.
export function rampHighlightColor(fraction: number, lift = 0): string {
  const t = Number.isFinite(lift) ? Math.min(1, Math.max(0, lift)) : 0;
  return chroma.oklch(0.69 + 0.22 * t, 0.12 * (1 - 0.6 * t), rampHue(fraction)).css();
}

export function rampDarkColor(fraction: number): string {
  return chroma.oklch(0.52, 0.1, rampHue(fraction)).css();
}

// Greys have no hue, and a text that is no colour reads as a grey.
export function hueAndChroma(color: string | Color): { hue: number; chroma: number } {
  if (typeof color === "string" && !chroma.valid(color)) return { hue: 0, chroma: 0 };
  const [, c, h] = chroma(color).oklch();
  return { hue: Number.isFinite(h) ? h : 0, chroma: Number.isFinite(c) ? c : 0 };
}

export function darkShade(color: string | Color): string {
  const { hue, chroma: c } = hueAndChroma(color);
  return chroma.oklch(0.25, c, hue).css();
}

// The shades of a clip's colour inside its thumbnail: backgrounds, the drawing on them and boundary lines.
export interface ThumbColors {
  bodyBackground: string;
  edgeBackground: string;
  bodyWaveform: string;
  edgeWaveform: string;
  boundary: string;
}

export function thumbColors(color: string | Color): ThumbColors {
  const { hue, chroma: c } = hueAndChroma(color);
  return {
    bodyBackground: chroma.oklch(0.27, c * 0.15, hue).css(),
    edgeBackground: chroma.oklch(0.24, c * 0.1, hue).css(),
    bodyWaveform: chroma.oklch(0.398, c * 0.53, hue).css(),
    edgeWaveform: chroma.oklch(0.335, c * 0.38, hue).css(),
    boundary: chroma.oklch(0.45, c * 0.3, hue).css(),
  };
}
