// The text input of a label being edited, made only for the edit: Enter or leaving the input commits a changed
// text (as typed, an empty one included), Escape discards the edit; either way `onDone` ends it.
import { createSignal, onMount } from "solid-js";
import "./tree.css";

export interface LabelTextEditorProps {
  text: string;
  onChange: (text: string) => void;
  onDone: () => void;
}

export function LabelTextEditor(props: LabelTextEditorProps) {
  const [editText, setEditText] = createSignal(props.text);
  let input: HTMLInputElement | undefined;
  // Escape ends the edit before the input loses the focus; the blur that follows must not commit.
  let done = false;

  onMount(() =>
    setTimeout(() => {
      input?.focus();
      input?.select();
    }, 0),
  );

  function finish(commit: boolean): void {
    if (done) return;
    done = true;
    props.onDone();
    const text = editText();
    if (commit && text !== props.text) props.onChange(text);
  }

  function onKeyDown(event: KeyboardEvent): void {
    if (event.key === "Enter") {
      event.preventDefault();
      input?.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      finish(false);
    }
  }

  return (
    <input
      ref={input}
      class="label-text-editor"
      type="text"
      value={editText()}
      onInput={(event) => setEditText(event.currentTarget.value)}
      onKeyDown={onKeyDown}
      onBlur={() => finish(true)}
      onPointerDown={(event) => event.stopPropagation()}
      onClick={(event) => event.stopPropagation()}
      onDblClick={(event) => event.stopPropagation()}
    />
  );
}
