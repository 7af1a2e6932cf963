// Rubber-band selection arithmetic: the rectangle a drag spans and whether two rectangles overlap.

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// A press that travels no further than this is a click.
export const marqueeClickDistance = 3;

export function hasMoved(deltaX: number, deltaY: number): boolean {
  return Math.hypot(deltaX, deltaY) > marqueeClickDistance;
}

export function marqueeRect(originX: number, originY: number, deltaX: number, deltaY: number): Rect {
  return {
    x: Math.min(originX, originX + deltaX),
    y: Math.min(originY, originY + deltaY),
    width: Math.abs(deltaX),
    height: Math.abs(deltaY),
  };
}

// Rectangles that only touch do not overlap.
export function rectsOverlap(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.width && a.x + a.width > b.x && a.y < b.y + b.height && a.y + a.height > b.y;
}
