// A label that turns into a text input on a double click: Enter or leaving the input commits a changed text
// (as typed, an empty one included), Escape discards the edit.
import { createSignal, Show } from "solid-js";
import "./tree.css";

export interface LabelTextEditorProps {
  text: string;
  // Without it the label cannot be edited.
  onChange?: ((text: string) => void) | undefined;
  onEditingChange?: ((editing: boolean) => void) | undefined;
  class?: string | undefined;
}

export function LabelTextEditor(props: LabelTextEditorProps) {
  const [editing, setEditing] = createSignal(false);
  const [editText, setEditText] = createSignal("");
  let input: HTMLInputElement | undefined;
  // Escape ends the edit before the input loses the focus; the blur that follows must not commit.
  let discarded = false;

  function startEditing(): void {
    if (!props.onChange || editing()) return;
    discarded = false;
    setEditText(props.text);
    setEditing(true);
    props.onEditingChange?.(true);
    setTimeout(() => {
      input?.focus();
      input?.select();
    }, 0);
  }

  function finish(commit: boolean): void {
    if (!editing()) return;
    setEditing(false);
    props.onEditingChange?.(false);
    const text = editText();
    if (commit && text !== props.text) props.onChange?.(text);
  }

  function onKeyDown(event: KeyboardEvent): void {
    if (event.key === "Enter") {
      event.preventDefault();
      input?.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      discarded = true;
      setEditText(props.text);
      finish(false);
    }
  }

  return (
    <div class={props.class} onDblClick={startEditing}>
      <Show when={editing()} fallback={<span>{props.text}</span>}>
        <input
          ref={input}
          class="label-text-editor"
          type="text"
          value={editText()}
          onInput={(event) => setEditText(event.currentTarget.value)}
          onKeyDown={onKeyDown}
          onBlur={() => finish(!discarded)}
          onPointerDown={(event) => event.stopPropagation()}
          onClick={(event) => event.stopPropagation()}
          onDblClick={(event) => event.stopPropagation()}
        />
      </Show>
    </div>
  );
}
