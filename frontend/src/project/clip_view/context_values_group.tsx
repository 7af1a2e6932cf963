// The project's values of the contexts a clip needs (its tempo, say), set here while the clip plays on its own.
import { For, Show } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { SourceChip } from "../../controls/marks/source_marks";
import { useContextValues } from "../../modulation/use_context_values";
import { contextName } from "../../stores/document/context_registry";
import { ProjectContextInput } from "../inspector/project_context_input";

export const contextValuesTitle =
  "What this clip plays at when triggered on its own, in Vessik and in the game: " +
  "the project's values, the same for every clip.";

export function ContextValuesGroup(props: { clip: ClipId }) {
  const contexts = useContextValues();
  const needed = () => contexts.needs(props.clip);
  return (
    <Show when={needed().length > 0}>
      <div class="context-values-group" role="group" aria-label="Project contexts" title={contextValuesTitle}>
        <span class="context-values-group-label">Project</span>
        <For each={needed()}>
          {(context) => (
            <span class="context-values-group-context">
              <SourceChip origin="context" kind={context} name={contextName(context)} />
              <ProjectContextInput context={context} class="context-values-group-input" />
            </span>
          )}
        </For>
      </div>
    </Show>
  );
}
