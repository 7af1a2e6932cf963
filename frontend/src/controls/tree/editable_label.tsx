// A label that a double click turns into its text input: tree rows, lane names and channel names show their
// text through it. Without `onChange` the label is only shown.
import { createSignal, Show } from "solid-js";
import { LabelTextEditor } from "./label_text_editor";

export interface EditableLabelProps {
  text: string;
  onChange?: ((text: string) => void) | undefined;
  onEditingChange?: ((editing: boolean) => void) | undefined;
  class?: string | undefined;
}

export function EditableLabel(props: EditableLabelProps) {
  const [editing, setEditing] = createSignal(false);

  function setEditingTo(value: boolean): void {
    setEditing(value);
    props.onEditingChange?.(value);
  }

  return (
    <div
      class={props.class}
      onDblClick={() => {
        if (props.onChange && !editing()) setEditingTo(true);
      }}
    >
      <Show when={editing()} fallback={<span>{props.text}</span>}>
        <LabelTextEditor
          text={props.text}
          onChange={(text) => props.onChange?.(text)}
          onDone={() => setEditingTo(false)}
        />
      </Show>
    </div>
  );
}
