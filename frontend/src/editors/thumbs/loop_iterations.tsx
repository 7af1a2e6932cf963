// A pill naming the passes a loop is playing, and how many passes it has when that is agreed.
import { Show } from "solid-js";
import type { LoopRun } from "../../stores/process/selectors";
import { iterationsLabel } from "./loop_iterations_model";
import "./loop_iterations.css";

export interface LoopIterationsProps {
  runs: readonly LoopRun[];
  class?: string | undefined;
  compact?: boolean | undefined;
}

export function LoopIterations(props: LoopIterationsProps) {
  const label = () => iterationsLabel(props.runs);
  const count = () => label()?.count;
  return (
    <Show when={label()}>
      {(shown) => (
        <span class={`loop-iterations ${props.class ?? ""}`.trim()}>
          {shown().passes}
          <Show when={count() !== undefined && props.compact}>
            <span class="loop-iterations-count loop-iterations-count-divided">{count()}</span>
          </Show>
          <Show when={count() !== undefined && !props.compact}>
            {" "}
            <span class="loop-iterations-count">of {count()}</span>
          </Show>
        </span>
      )}
    </Show>
  );
}
