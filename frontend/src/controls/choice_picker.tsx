// A row of radio buttons picking one of several labelled options; the arrow keys step through them,
// wrapping, and focus follows.
import { For, type JSX } from "solid-js";
import "./choice_picker.css";

export interface ChoicePickerProps {
  labels: readonly string[];
  selected: number;
  onChange: (index: number) => void;
  // Drawn instead of the label's text when it gives something.
  icon?: ((index: number) => JSX.Element) | undefined;
  class?: string | undefined;
  ariaLabel?: string | undefined;
}

const keySteps: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

export function ChoicePicker(props: ChoicePickerProps) {
  const options: HTMLButtonElement[] = [];

  const onKeyDown = (event: KeyboardEvent) => {
    const step = keySteps[event.key];
    const count = props.labels.length;
    if (step === undefined || count === 0) return;
    const focused = options.findIndex((option) => option === document.activeElement);
    const from = focused >= 0 && focused < count ? focused : props.selected;
    const next = (((from + step) % count) + count) % count;
    event.preventDefault();
    props.onChange(next);
    options[next]?.focus();
  };

  return (
    <div
      classList={{ "choice-picker": true, ...(props.class ? { [props.class]: true } : {}) }}
      role="radiogroup"
      aria-label={props.ariaLabel}
      onKeyDown={onKeyDown}
    >
      <For each={props.labels}>
        {(label, index) => {
          const selected = () => index() === props.selected;
          const icon = () => props.icon?.(index());
          return (
            <button
              ref={(element) => (options[index()] = element)}
              type="button"
              role="radio"
              classList={{ "choice-picker-option": true, selected: selected() }}
              aria-checked={selected()}
              aria-label={label}
              title={label}
              tabIndex={selected() ? 0 : -1}
              onClick={() => props.onChange(index())}
            >
              {icon() ?? <span class="choice-picker-option-text">{label}</span>}
            </button>
          );
        }}
      </For>
    </div>
  );
}
