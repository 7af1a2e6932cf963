// Two stacked carets that step through a list one item at a time.
import "./pager.css";

export interface PagerProps {
  index: number;
  count: number;
  caretSize?: number;
  // Pulls the carets together (negative) or apart, in px.
  gapAdjust?: number;
  onPrevious: () => void;
  onNext: () => void;
}

function Caret(props: { size: number; up: boolean }) {
  return (
    <svg width={props.size} height={props.size} viewBox="0 0 16 16" fill="currentColor" aria-hidden="true">
      <path d={props.up ? "M3 11 8 5l5 6Z" : "M3 5l5 6 5-6Z"} />
    </svg>
  );
}

export function Pager(props: PagerProps) {
  const size = () => props.caretSize ?? 12;
  const gap = () => `${props.gapAdjust ?? 0}px`;
  return (
    <div class="pager">
      <button
        type="button"
        class="pager-button"
        aria-label="Previous"
        disabled={props.index === 0}
        style={{ "margin-bottom": gap() }}
        onClick={() => props.onPrevious()}
      >
        <Caret size={size()} up />
      </button>
      <button
        type="button"
        class="pager-button"
        aria-label="Next"
        disabled={props.index === props.count - 1}
        style={{ "margin-top": gap() }}
        onClick={() => props.onNext()}
      >
        <Caret size={size()} up={false} />
      </button>
    </div>
  );
}
