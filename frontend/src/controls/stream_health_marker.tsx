// A pulsing dot while a clip's stream had trouble in the last seconds; its tooltip names the conditions with
// how often each occurred this session.
import { Show } from "solid-js";
import { type ConditionTime, conditionCount, type StreamHealth } from "../stores/process/stream_health";
import { ProblemTooltipList } from "./problem_tooltip_list";
import "./stream_health_marker.css";

export interface StreamHealthMarkerProps {
  // Newest first.
  active: readonly ConditionTime[];
  health: StreamHealth | undefined;
}

export function StreamHealthMarker(props: StreamHealthMarkerProps) {
  const lines = () =>
    props.active.map(({ condition }) => {
      const count = props.health ? conditionCount(props.health, condition.condition) : 0;
      return count > 0 ? `${condition.label} · ${count}× this session` : condition.label;
    });
  const tooltip = ProblemTooltipList(lines);
  const failed = () => props.active.some(({ condition }) => condition.condition === "failed");
  return (
    <Show when={props.active.length > 0}>
      <span
        ref={tooltip.setRef}
        tabindex={0}
        aria-label="Stream condition"
        class={`stream-health-marker ${failed() ? "failed" : "warning"}`}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseLeave={tooltip.onMouseLeave}
        onFocus={() => tooltip.onMouseEnter()}
        onBlur={tooltip.onMouseLeave}
      />
      <tooltip.Tooltip />
    </Show>
  );
}
