// Structural checks of a screenshot: its size, that a region is not all one colour, a colour at a point.
// Never pixel-exact: fonts and antialiasing differ between machines.

import { PNG } from "pngjs";

export type Rgb = { red: number; green: number; blue: number };

export function readPng(bytes: Buffer): PNG {
  return PNG.sync.read(bytes);
}

export function pixel(png: PNG, x: number, y: number): Rgb {
  const at = (png.width * Math.round(y) + Math.round(x)) * 4;
  return { red: png.data[at]!, green: png.data[at + 1]!, blue: png.data[at + 2]! };
}

// How many different colours the region holds.
export function colourCount(png: PNG, region: { x: number; y: number; width: number; height: number }): number {
  const seen = new Set<number>();
  for (let y = region.y; y < Math.min(png.height, region.y + region.height); y++)
    for (let x = region.x; x < Math.min(png.width, region.x + region.width); x++) {
      const { red, green, blue } = pixel(png, x, y);
      seen.add((red << 16) | (green << 8) | blue);
    }
  return seen.size;
}

export function near(a: Rgb, b: Rgb, tolerance = 4): boolean {
  return (
    Math.abs(a.red - b.red) <= tolerance &&
    Math.abs(a.green - b.green) <= tolerance &&
    Math.abs(a.blue - b.blue) <= tolerance
  );
}

// "rgb(26, 25, 22)" or "rgba(...)" as a colour.
export function cssColour(text: string): Rgb {
  const parts = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(text);
  if (parts === null) throw new Error(`not a CSS colour: ${text}`);
  return { red: Number(parts[1]), green: Number(parts[2]), blue: Number(parts[3]) };
}
