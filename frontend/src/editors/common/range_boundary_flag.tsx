// A draggable boundary of a range: a vertical line with a square tab and a glyph. Only the tab takes the
// pointer; callers place flags in a layer that ignores it.
import { onCleanup } from "solid-js";
import { type DragReceiver, onPointerDrag } from "./pointer_drag";
import { type FlagSide, flagGeometry } from "./range_model";
import "./range_boundary_flag.css";

export interface RangeBoundaryFlagProps {
  x: number;
  side: FlagSide;
  glyph: string;
  lineTop: number;
  top: number;
  height: number;
  onDrag: DragReceiver;
}

export function RangeBoundaryFlag(props: RangeBoundaryFlagProps) {
  const geometry = () => flagGeometry(props.x, props.side, props.lineTop, props.top, props.height);
  const attach = (tab: HTMLDivElement) => {
    // Read at each report, so a caller may hand over a new receiver while a drag runs.
    onCleanup(onPointerDrag(tab, (report) => props.onDrag(report)));
  };
  return (
    <div class="range-boundary-flag">
      <div
        class="range-boundary-flag-line"
        style={{
          left: `${geometry().lineLeft}px`,
          top: `${props.lineTop}px`,
          height: `${geometry().lineHeight}px`,
        }}
      />
      <div
        ref={attach}
        class={`range-boundary-flag-tab range-boundary-flag-tab-${props.side}`}
        style={{
          left: `${geometry().tabLeft}px`,
          top: `${props.top}px`,
          width: `${props.height}px`,
          height: `${props.height}px`,
        }}
      />
      <span
        class="range-boundary-flag-glyph"
        style={{ left: `${geometry().glyphX}px`, top: `${geometry().glyphY}px` }}
      >
        {props.glyph}
      </span>
    </div>
  );
}
