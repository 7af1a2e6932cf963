// Where a floating tooltip goes beside, above or below its anchor, always inside the window; no Solid, no DOM.

const margin = 8;

export interface TooltipAnchor {
  // Horizontal anchor points: the anchor's left and right edges beside it, both its centre otherwise.
  x: number;
  xRight?: number | undefined;
  // Vertical anchor points: the anchor's top and bottom edges above or below it, both its middle beside it.
  y: number;
  yBelow?: number | undefined;
}

export interface TooltipPlacement {
  side: boolean;
  centerX: boolean;
  offsetX: number;
  offsetY: number;
}

export interface Size {
  width: number;
  height: number;
}

export function placeTooltip(
  anchor: TooltipAnchor,
  tooltip: Size,
  window: Size,
  placement: TooltipPlacement,
): { left: number; top: number } {
  const maxLeft = Math.max(margin, window.width - tooltip.width - margin);
  const maxTop = Math.max(margin, window.height - tooltip.height - margin);
  const clamp = (value: number, max: number) => Math.min(Math.max(value, margin), max);
  if (placement.side) {
    let left = anchor.x - tooltip.width - placement.offsetX;
    if (left < margin) left = (anchor.xRight ?? anchor.x) + placement.offsetX;
    return { left: clamp(left, maxLeft), top: clamp(anchor.y - tooltip.height / 2, maxTop) };
  }
  const left = placement.centerX ? anchor.x - tooltip.width / 2 + placement.offsetX : anchor.x + placement.offsetX;
  const above = anchor.y - tooltip.height - placement.offsetY;
  const top = above >= margin ? above : (anchor.yBelow ?? anchor.y) + placement.offsetY;
  return { left: clamp(left, maxLeft), top: clamp(top, maxTop) };
}
