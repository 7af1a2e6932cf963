// The clip column's editor: the project's context values the clip depends on, above the clip's core editor.
import { ClipCore, type CoreEditorProps } from "./clip_core";
import { ContextValuesGroup } from "./context_values_group";
import "./core_editor.css";

export function CoreEditor(props: CoreEditorProps) {
  return (
    <div class="core-editor">
      <ContextValuesGroup clip={props.clip_id} />
      <div class="core-editor-body">
        <ClipCore clip_id={props.clip_id} selection={props.selection} onSelectionChange={props.onSelectionChange} />
      </div>
    </div>
  );
}
