// The draggable edge of a side column. It reports widths, clamped to its limits; the layout owns them.
import { clampWidth } from "./panel_layout_model";

export type Side = "left" | "right";

export interface PanelResizerProps {
  // Which edge of its column it sits on.
  edge: Side;
  // The drag direction that widens the column.
  grows: Side;
  label: string;
  width: number;
  initial: number;
  min: number;
  // Asked on every move: the maximum changes with the window.
  max: () => number;
  onResize: (width: number) => void;
  onResizingChange: (resizing: boolean) => void;
}

export function PanelResizer(props: PanelResizerProps) {
  const clamp = (width: number) => clampWidth(width, props.min, props.max());

  function onPointerDown(event: PointerEvent): void {
    if (event.button !== 0) return;
    event.preventDefault();
    const handle = event.currentTarget as HTMLElement;
    const pointer = event.pointerId;
    const startX = event.clientX;
    const startWidth = props.width;
    const direction = props.grows === "right" ? 1 : -1;
    handle.setPointerCapture(pointer);
    props.onResizingChange(true);

    const onMove = (move: PointerEvent) => {
      if (move.pointerId === pointer) props.onResize(clamp(startWidth + direction * (move.clientX - startX)));
    };
    const onEnd = (end: PointerEvent) => {
      if (end.pointerId !== pointer) return;
      handle.removeEventListener("pointermove", onMove);
      handle.removeEventListener("pointerup", onEnd);
      handle.removeEventListener("pointercancel", onEnd);
      props.onResizingChange(false);
    };
    handle.addEventListener("pointermove", onMove);
    handle.addEventListener("pointerup", onEnd);
    handle.addEventListener("pointercancel", onEnd);
  }

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      class={`panel-resizer panel-resizer-${props.edge}`}
      aria-label={props.label}
      aria-valuenow={props.width}
      aria-valuemin={props.min}
      onPointerDown={onPointerDown}
      onDblClick={() => props.onResize(clamp(props.initial))}
    />
  );
}
