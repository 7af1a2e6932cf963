// A warning triangle for an entry with problems: its tooltip lists them, and a double click or Enter or Space
// opens the problems panel.
import { Show } from "solid-js";
import type { Severity } from "../vocabulary/diagnostic_messages";
import { ProblemTooltipList } from "./problem_tooltip_list";
import { WarningTriangleIcon } from "./warning_triangle_icon";
import "./diagnostic_marker.css";

export interface DiagnosticMarkerProps {
  problems: readonly string[];
  severity?: Severity;
  size?: number;
  onOpenProblems?: () => void;
}

export function DiagnosticMarker(props: DiagnosticMarkerProps) {
  const tooltip = ProblemTooltipList(() => props.problems);
  return (
    <Show when={props.problems.length > 0}>
      <span
        ref={tooltip.setRef}
        role="button"
        tabindex={0}
        aria-label="Show problems"
        class={`diagnostic-marker ${props.severity ?? "error"}`}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseLeave={tooltip.onMouseLeave}
        onDblClick={(event) => {
          event.stopPropagation();
          props.onOpenProblems?.();
        }}
        onKeyDown={(event) => {
          if (event.key !== "Enter" && event.key !== " ") return;
          event.preventDefault();
          props.onOpenProblems?.();
        }}
      >
        <WarningTriangleIcon size={props.size ?? 13} />
      </span>
      <tooltip.Tooltip />
    </Show>
  );
}
