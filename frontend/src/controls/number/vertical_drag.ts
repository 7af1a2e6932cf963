// Tracks one vertical pointer drag: upward movement advances a raw position, which is clamped at once (so
// reversing at a bound responds immediately) and turned into the value shown. Nothing happens until the
// pointer has moved past a threshold; Shift switches to the fine scale from the last value shown.

export interface VerticalDragFunctions {
  advance(position: number, pixels: number, fine: boolean): number;
  clamp(position: number): number;
  value(position: number, fine: boolean): number;
  // The position an emitted value stands for.
  position(value: number): number;
}

export interface PointerStep {
  clientY: number;
  shiftKey: boolean;
}

export interface VerticalDrag {
  // The value to show after this event, or nothing while it changes nothing.
  move(event: PointerStep): number | undefined;
  moved(): boolean;
  fine(): boolean;
  // Applies the release's own movement; the last value emitted, or nothing when the drag never moved.
  end(event?: PointerStep): number | undefined;
}

export function createVerticalDrag(
  down: PointerStep,
  start: number,
  functions: VerticalDragFunctions,
  threshold: number,
): VerticalDrag {
  let raw = functions.clamp(start);
  let lastY = down.clientY;
  let accumulated = 0;
  let moved = false;
  let fine = down.shiftKey;
  let emitted: number | undefined;

  const step = (event: PointerStep): number | undefined => {
    accumulated += lastY - event.clientY;
    lastY = event.clientY;
    if (!moved) {
      if (accumulated === 0 || Math.abs(accumulated) < threshold) return undefined;
      moved = true;
    }
    if (event.shiftKey !== fine) {
      if (emitted !== undefined) raw = functions.position(emitted);
      fine = event.shiftKey;
    }
    raw = functions.clamp(functions.advance(raw, accumulated, fine));
    accumulated = 0;
    emitted = functions.value(raw, fine);
    return emitted;
  };

  return {
    move: step,
    moved: () => moved,
    fine: () => fine,
    end(event) {
      if (event) step(event);
      return moved ? emitted : undefined;
    },
  };
}
