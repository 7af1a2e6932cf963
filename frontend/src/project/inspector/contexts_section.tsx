// The contexts a clip takes from whatever plays it and those it hands on to what it plays.
import { For, Show } from "solid-js";
import type { ClipId, ContextKind } from "../../backend/protocol/values";
import { SourceChip } from "../../controls/marks/source_marks";
import { useDocument } from "../../stores/document/document_context";
import { contextKinds, contextName } from "../../stores/document/context_registry";
import "./contexts_section.css";

// A context the window's registry doesn't declare shows its identifier.
function shownName(context: ContextKind): string {
  return contextKinds().includes(context) ? contextName(context) : context;
}

function ContextChips(props: { label: string; title: string; contexts: readonly ContextKind[] }) {
  return (
    <Show when={props.contexts.length > 0}>
      <span class="contexts-section-label">{props.label}</span>
      <span class="contexts-section-list" title={props.title}>
        <For each={props.contexts}>
          {(context) => <SourceChip origin="context" kind={context} name={shownName(context)} />}
        </For>
      </span>
    </Show>
  );
}

export function ContextsSection(props: { clipId: ClipId }) {
  const document = useDocument();
  const needs = () => document.clipContexts.get(props.clipId)?.needs ?? [];
  const provides = () => document.clipContexts.get(props.clipId)?.provides ?? [];
  return (
    <Show when={needs().length > 0 || provides().length > 0}>
      <section class="contexts-section">
        <h3 class="section-heading">Contexts</h3>
        <div class="contexts-section-rows">
          <ContextChips
            label="Needs"
            title="Taken from whatever plays this clip: a timeline above it, or whatever triggers it from outside"
            contexts={needs()}
          />
          <ContextChips label="Provides" title="Handed to everything this clip plays" contexts={provides()} />
        </div>
      </section>
    </Show>
  );
}
