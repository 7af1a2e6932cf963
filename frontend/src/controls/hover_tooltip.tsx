// Opens a FloatingTooltip while the pointer is over an anchor. Delayed tooltips wait half a second, unless
// another delayed tooltip is open or closed less than 300 ms ago: moving along a row of controls shows each
// one's tooltip at once.
import { createSignal, type JSX, onCleanup } from "solid-js";
import { FloatingTooltip } from "./floating_tooltip";
import type { TooltipAnchor } from "./floating_tooltip_model";

const openDelayMs = 500;
const warmMs = 300;

// Shared by every hover tooltip of the window.
let openDelayedCount = 0;
let warmUntil = 0;
const isWarm = () => openDelayedCount > 0 || performance.now() < warmUntil;

export interface HoverTooltipOptions {
  delayed?: boolean;
  // The tooltip counts and shows only while this holds.
  when?: () => boolean;
  side?: boolean;
  followPointerY?: boolean;
}

export function useHoverTooltip(content: () => JSX.Element, options: HoverTooltipOptions = {}) {
  let anchorElement: HTMLElement | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let latestEvent: MouseEvent | undefined;
  let counted = false;
  const [anchor, setAnchor] = createSignal<TooltipAnchor>();
  const holds = () => options.when?.() ?? true;

  const show = (event: MouseEvent | undefined) => {
    if (!anchorElement) return;
    const box = anchorElement.getBoundingClientRect();
    const next: TooltipAnchor = options.side
      ? { x: box.left, xRight: box.right, y: (box.top + box.bottom) / 2, yBelow: (box.top + box.bottom) / 2 }
      : { x: (box.left + box.right) / 2, xRight: (box.left + box.right) / 2, y: box.top, yBelow: box.bottom };
    if (options.followPointerY && event) {
      next.y = event.clientY;
      next.yBelow = event.clientY;
    }
    setAnchor(next);
    if (options.delayed && holds() && !counted) {
      counted = true;
      openDelayedCount++;
    }
  };
  const cancelTimer = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  const hide = () => {
    cancelTimer();
    setAnchor(undefined);
    if (counted) {
      counted = false;
      openDelayedCount--;
      warmUntil = performance.now() + warmMs;
    }
  };

  // Without an event (a focus, say) the tooltip anchors on the element alone.
  const onMouseEnter = (event?: MouseEvent) => {
    cancelTimer();
    if (!options.delayed || isWarm()) {
      show(event);
      return;
    }
    latestEvent = event;
    timer = setTimeout(() => {
      timer = undefined;
      show(latestEvent);
    }, openDelayMs);
  };
  const onMouseMove = (event: MouseEvent) => {
    if (!options.followPointerY) return;
    if (timer !== undefined) latestEvent = event;
    else if (anchor() || !options.delayed) show(event);
  };

  const Tooltip = () => {
    onCleanup(hide);
    const side = options.side ?? false;
    return (
      <FloatingTooltip
        visible={anchor() !== undefined && holds()}
        x={anchor()?.x ?? 0}
        xRight={anchor()?.xRight}
        y={anchor()?.y ?? 0}
        yBelow={anchor()?.yBelow}
        side={side}
        centerX
        offsetX={side ? 4 : 0}
        offsetY={8}
      >
        {content()}
      </FloatingTooltip>
    );
  };

  return {
    setRef: (element: HTMLElement) => {
      anchorElement = element;
    },
    onMouseEnter,
    onMouseMove,
    onMouseLeave: hide,
    Tooltip,
  };
}
