// The editor of a clip's core, picked by the core's kind, with the window's editor selection translated to
// what that editor understands and back. Built anew when the clip is put back whole (as an undo does); edits
// merge into the object it holds and keep the editor.
import { Match, Show, Switch } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { Audio } from "../../editors/audio/audio";
import { Choice } from "../../editors/containers/choice";
import { LoopCore } from "../../editors/containers/loop_core";
import { Sequence } from "../../editors/containers/sequence";
import { Stack } from "../../editors/containers/stack";
import { Notes } from "../../editors/notes/notes";
import { TimelineEditor } from "../../editors/timeline/timeline_editor";
import { useDocument } from "../../stores/document/document_context";
import type { EditorSelection } from "../selection_model";
import {
  instanceSelection,
  loopChildSelected,
  loopSelection,
  notesSelection,
  selectedInstance,
  selectedNotes,
  selectedTimelineItems,
  timelineSelection,
} from "./clip_core_model";

export interface CoreEditorProps {
  clip_id: ClipId;
  selection: EditorSelection | null;
  onSelectionChange: (selection: EditorSelection | null) => void;
}

export function ClipCore(props: CoreEditorProps) {
  const document = useDocument();
  const report = (selection: EditorSelection | null) => props.onSelectionChange(selection);
  return (
    <Show when={document.document.clips[props.clip_id]} keyed>
      {(clip) => {
        const id = props.clip_id;
        return (
          <div class="clip-core">
            <Switch>
              <Match when={clip.kind === "audio"}>
                <Audio clip={id} />
              </Match>
              <Match when={clip.kind === "choice"}>
                <Choice
                  clip={id}
                  selected={selectedInstance(props.selection, "choice_option")}
                  onSelectionChange={(instance) => report(instanceSelection("choice_option", instance))}
                />
              </Match>
              <Match when={clip.kind === "sequence"}>
                <Sequence
                  clip={id}
                  selected={selectedInstance(props.selection, "sequence_stage")}
                  onStageSelect={(instance) => report(instanceSelection("sequence_stage", instance))}
                />
              </Match>
              <Match when={clip.kind === "loop"}>
                <LoopCore
                  clip={id}
                  selected={loopChildSelected(props.selection)}
                  onSelectionChange={(selected) => report(loopSelection(selected))}
                />
              </Match>
              <Match when={clip.kind === "stack"}>
                <Stack
                  clip={id}
                  selected={selectedInstance(props.selection, "stack_layer")}
                  onLayerSelect={(instance) => report(instanceSelection("stack_layer", instance))}
                />
              </Match>
              <Match when={clip.kind === "notes"}>
                <Notes
                  clip={id}
                  selected={selectedNotes(props.selection)}
                  onSelectedChange={(ids) => report(notesSelection(ids))}
                />
              </Match>
              <Match when={clip.kind === "timeline"}>
                <TimelineEditor
                  clip={id}
                  selected={selectedTimelineItems(props.selection)}
                  onSelectedChange={(ids) => report(timelineSelection(ids))}
                />
              </Match>
            </Switch>
          </div>
        );
      }}
    </Show>
  );
}
