// A hover tooltip listing problem messages one to a line; it shows only while there is a message.
import { For } from "solid-js";
import { useHoverTooltip } from "./hover_tooltip";
import "./problem_tooltip_list.css";

export function ProblemTooltipList(messages: () => readonly string[]) {
  const tooltip = useHoverTooltip(
    () => (
      <ul class="problem-tooltip-list">
        <For each={messages()}>{(message) => <li>{message}</li>}</For>
      </ul>
    ),
    { when: () => messages().length > 0 },
  );
  return {
    setRef: tooltip.setRef,
    onMouseEnter: tooltip.onMouseEnter,
    onMouseLeave: tooltip.onMouseLeave,
    Tooltip: tooltip.Tooltip,
  };
}
