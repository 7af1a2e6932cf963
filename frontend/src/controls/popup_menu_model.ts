// Where the popup menu's panels go and which item a key moves to; no Solid, no DOM.

// How far every panel stays inside the window.
export const menuMargin = 8;

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

// The part of an element's bounding box that placement reads.
export interface Edges {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

function clampIntoWindow(wanted: number, size: number, windowSize: number): number {
  return Math.max(menuMargin, Math.min(wanted, windowSize - size - menuMargin));
}

// A panel opened at a point: as close to it as the window allows, never nearer than the margin to an edge.
export function placeAtPoint(at: Point, panel: Size, window: Size): Point {
  return {
    x: clampIntoWindow(at.x, panel.width, window.width),
    y: clampIntoWindow(at.y, panel.height, window.height),
  };
}

// A submenu beside its trigger: right of it when it fits, else left of it; its first item level with the
// trigger, so the panel's top lies its top inset (border and padding) above the trigger's top. The window's
// margin still holds.
export function placeBesideTrigger(trigger: Edges, panel: Size, insetTop: number, window: Size): Point {
  const fitsRight = trigger.right + panel.width + menuMargin <= window.width;
  const left = fitsRight ? trigger.right : trigger.left - panel.width;
  return {
    x: Math.max(menuMargin, Math.min(left, window.width - panel.width - menuMargin)),
    y: clampIntoWindow(trigger.top - insetTop, panel.height, window.height),
  };
}

// Where a menu asked for by an event opens: at the pointer, or, for an event at (0, 0) that an element
// dispatched (a context menu asked for from the keyboard), below that element's bottom-left corner.
export function menuPositionFor(client: Point, target: Edges | undefined): Point {
  if (client.x === 0 && client.y === 0 && target) return { x: target.left, y: target.bottom };
  return client;
}

// The index of the next enabled entry from `from` in the direction `step`, wrapping at the ends; `from` -1
// starts before the first entry. Undefined when no entry is enabled.
export function nextEnabled(enabled: readonly boolean[], from: number, step: 1 | -1): number | undefined {
  const count = enabled.length;
  if (count === 0) return undefined;
  let index = from < 0 ? (step === 1 ? -1 : count) : from;
  for (let tried = 0; tried < count; tried++) {
    index = (index + step + count) % count;
    if (enabled[index]) return index;
  }
  return undefined;
}

// A key that types one printable character (and so should start a search).
export function typesCharacter(key: { key: string; metaKey: boolean; ctrlKey: boolean; altKey: boolean }): boolean {
  return [...key.key].length === 1 && key.key.trim() !== "" && !key.metaKey && !key.ctrlKey && !key.altKey;
}
