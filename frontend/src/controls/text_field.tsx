// A single-line or multi-line text field that commits when it loses focus. While a commit is in flight the
// field keeps the sent text; afterwards it follows the document again, so a refused commit reverts.
import { batch, createSignal, Show } from "solid-js";
import { reportRefusal } from "./toggle";

export interface TextFieldProps {
  value: string | null | undefined;
  onCommit?: ((text: string) => unknown) | undefined;
  multiline?: boolean | undefined;
  class?: string | undefined;
  placeholder?: string | undefined;
  ariaLabel?: string | undefined;
  spellcheck?: boolean | undefined;
  disabled?: boolean | undefined;
}

export function TextField(props: TextFieldProps) {
  const documentText = () => props.value ?? "";
  const [focused, setFocused] = createSignal(false);
  const [typed, setTyped] = createSignal("");
  const [inFlight, setInFlight] = createSignal<{ text: string; sequence: number }>();
  let sequence = 0;

  const text = () => {
    if (focused()) return typed();
    return inFlight()?.text ?? documentText();
  };

  const commit = (value: string) => {
    if (value === documentText()) return;
    const mine = ++sequence;
    setInFlight({ text: value, sequence: mine });
    const settle = () => {
      if (inFlight()?.sequence === mine) setInFlight(undefined);
    };
    const refused = (error: unknown) => {
      settle();
      reportRefusal(error);
    };
    try {
      Promise.resolve(props.onCommit?.(value)).then(settle, refused);
    } catch (error) {
      refused(error);
    }
  };

  // The text shown when the focus came: leaving it as it was is no edit, even while the document still
  // holds the text from before an edit in flight.
  let textAtFocus = "";
  const onFocus = () => {
    textAtFocus = text();
    setTyped(textAtFocus);
    setFocused(true);
  };
  const onBlur = () => {
    // A second blur (after Enter, or repeated) has nothing left to commit.
    if (!focused()) return;
    batch(() => {
      setFocused(false);
      if (typed() !== textAtFocus) commit(typed());
    });
  };
  const onInput = (event: Event & { currentTarget: HTMLInputElement | HTMLTextAreaElement }) =>
    setTyped(event.currentTarget.value);
  const onKeyDown = (event: KeyboardEvent & { currentTarget: HTMLElement }) => {
    if (event.key !== "Enter") return;
    if (props.multiline && !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    event.currentTarget.blur();
  };

  const common = () => ({
    class: props.class,
    placeholder: props.placeholder,
    "aria-label": props.ariaLabel,
    spellcheck: props.spellcheck ?? false,
    disabled: props.disabled,
  });

  return (
    <Show
      when={props.multiline}
      fallback={
        <input
          type="text"
          {...common()}
          value={text()}
          onFocus={onFocus}
          onBlur={onBlur}
          onInput={onInput}
          onKeyDown={onKeyDown}
        />
      }
    >
      <textarea
        {...common()}
        value={text()}
        onFocus={onFocus}
        onBlur={onBlur}
        onInput={onInput}
        onKeyDown={onKeyDown}
      />
    </Show>
  );
}
