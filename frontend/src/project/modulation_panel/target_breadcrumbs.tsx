// A target named as a chain of chips, from the clip down to the value.
import { For, Show } from "solid-js";
import type { LabelSegment } from "../../vocabulary/input_paths";
import "./target_breadcrumbs.css";

// A segment repeating the one before it (a lane named after its channel) says nothing new.
export function shownParts(parts: readonly LabelSegment[]): LabelSegment[] {
  return parts.filter((part, index) => index === 0 || part.label !== parts[index - 1]!.label);
}

export function TargetBreadcrumbs(props: { parts: readonly LabelSegment[]; class?: string; title?: string }) {
  const parts = () => shownParts(props.parts);
  return (
    <div class={props.class ? `target-breadcrumbs ${props.class}` : "target-breadcrumbs"} title={props.title}>
      <For each={parts()}>
        {(part, index) => (
          <>
            <Show when={index() > 0}>
              <span class="target-breadcrumb-separator" aria-hidden="true">
                ▸
              </span>
            </Show>
            <span
              class="target-breadcrumb"
              classList={{ terminal: index() === parts().length - 1 }}
              data-role={part.role}
            >
              {part.label}
            </span>
          </>
        )}
      </For>
    </div>
  );
}
