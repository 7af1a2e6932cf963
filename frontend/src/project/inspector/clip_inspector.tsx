// A clip's inspector: its settings, contexts and inputs, then the inspector of its core where its kind has
// one. The owner keeps which input row is open.
import { Match, Show, Switch } from "solid-js";
import type { ClipId, ClipInputId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { AudioInspector } from "./audio_inspector";
import { ChoiceInspector } from "./choice_inspector";
import { ClipSettings } from "./clip_settings";
import { ContextsSection } from "./contexts_section";
import { InputsSection } from "./inputs_section";
import { LoopInspector } from "./loop_inspector";
import { NotesInspector } from "./notes_inspector";
import { StackInspector } from "./stack_inspector";

export function ClipInspector(props: {
  clipId: ClipId;
  expanded: ClipInputId | undefined;
  onExpand: (input: ClipInputId | undefined) => void;
}) {
  const document = useDocument();
  const kind = () => document.document.clips[props.clipId]?.kind;
  return (
    <Show when={kind()}>
      <div class="clip-inspector">
        <ClipSettings id={props.clipId} />
        <ContextsSection clipId={props.clipId} />
        <InputsSection clipId={props.clipId} expanded={props.expanded} onExpand={props.onExpand} />
        <div class="clip-core-inspector">
          <Switch>
            <Match when={kind() === "audio"}>
              <AudioInspector clipId={props.clipId} />
            </Match>
            <Match when={kind() === "choice"}>
              <ChoiceInspector clipId={props.clipId} />
            </Match>
            <Match when={kind() === "loop"}>
              <LoopInspector clipId={props.clipId} />
            </Match>
            <Match when={kind() === "stack"}>
              <StackInspector clipId={props.clipId} />
            </Match>
            <Match when={kind() === "notes"}>
              <NotesInspector clipId={props.clipId} />
            </Match>
          </Switch>
        </div>
      </div>
    </Show>
  );
}
