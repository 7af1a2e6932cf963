// A switch for a boolean value. It changes only while its value is editable; a refused change sets it back
// from the value.
import { createEffect } from "solid-js";
import { isEditable, mismatchTitle, type ControlValue } from "../modulation/control_value";
import { useDriverCard } from "./marks/use_driver_card";
import "./toggle.css";

export interface ToggleProps {
  value: ControlValue;
  onChange?: ((event: Event) => unknown) | undefined;
  title?: string | undefined;
  ariaLabel?: string | undefined;
  class?: string | undefined;
  // A CSS colour for the on state.
  color?: string | undefined;
}

export function reportRefusal(error: unknown): void {
  console.error("Could not change the value:", error);
}

export function Toggle(props: ToggleProps) {
  const card = useDriverCard(() => props.value, { title: () => props.title });
  const editable = () => isEditable(props.value);
  const checked = () => props.value.kind === "known" && props.value.value === true;
  let box: HTMLInputElement | undefined;

  const restore = () => {
    if (!box) return;
    box.checked = checked();
    box.indeterminate = props.value.kind !== "known";
  };
  // No attribute carries it: the property is set.
  createEffect(() => {
    const indeterminate = props.value.kind !== "known";
    if (box) box.indeterminate = indeterminate;
  });
  const onChange = (event: Event) => {
    const result = props.onChange?.(event);
    if (result instanceof Promise) {
      result.catch((error: unknown) => {
        restore();
        reportRefusal(error);
      });
    }
  };

  return (
    <>
      <input
        ref={(element) => {
          box = element;
          card.setRef(element);
        }}
        type="checkbox"
        classList={{
          toggle: true,
          driven: props.value.kind === "driven",
          "opens-driver": card.opens(),
          mismatched: props.value.kind === "mismatched",
          readonly: props.value.kind === "known" && props.value.readonly === true,
          ...(props.class ? { [props.class]: true } : {}),
        }}
        checked={checked()}
        aria-label={props.ariaLabel}
        title={
          props.value.kind === "mismatched"
            ? mismatchTitle(props.value.problem, props.title)
            : card.shows()
              ? undefined
              : props.title
        }
        aria-describedby={card.describedBy()}
        aria-disabled={editable() ? undefined : "true"}
        style={props.color ? { "--toggle-color": props.color } : undefined}
        onClick={(event) => {
          if (!editable()) event.preventDefault();
        }}
        onChange={onChange}
      />
      <card.Card />
    </>
  );
}
