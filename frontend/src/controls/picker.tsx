// A choice among labels by index. It changes only while editable; a refused change returns it to the value.
import { createEffect, For, Show } from "solid-js";
import { clampIndex, isEditable, type ControlValue } from "../modulation/control_value";
import { useDriverCard } from "./marks/use_driver_card";
import { reportRefusal } from "./toggle";
import "./picker.css";

export interface PickerProps {
  value: ControlValue;
  labels: readonly string[];
  onChange?: ((index: number) => unknown) | undefined;
  title?: string | undefined;
  ariaLabel?: string | undefined;
  class?: string | undefined;
  disabled?: boolean | undefined;
}

export function pickedIndex(value: ControlValue, count: number): string {
  if (value.kind !== "known" || typeof value.value !== "number" || count === 0) return "";
  return String(clampIndex(value.value, count));
}

export function Picker(props: PickerProps) {
  const card = useDriverCard(() => props.value, {
    title: () => props.title,
    format: (value) => props.labels[clampIndex(value, props.labels.length)] ?? String(value),
  });
  const editable = () => isEditable(props.value) && props.disabled !== true;
  const selected = () => pickedIndex(props.value, props.labels.length);
  let select: HTMLSelectElement | undefined;
  // Set again once the options exist, and whenever the labels change under the same value.
  createEffect(() => {
    const shown = selected();
    void props.labels.length;
    if (select) select.value = shown;
  });

  const onChange = (event: Event & { currentTarget: HTMLSelectElement }) => {
    const result = props.onChange?.(Number(event.currentTarget.value));
    if (result instanceof Promise) {
      result.catch((error: unknown) => {
        if (select) select.value = selected();
        reportRefusal(error);
      });
    }
  };

  return (
    <>
      <select
        ref={(element) => {
          select = element;
          card.setRef(element);
        }}
        classList={{
          picker: true,
          driven: props.value.kind === "driven",
          unknown: props.value.kind === "unknown",
          "opens-driver": card.opens(),
          ...(props.class ? { [props.class]: true } : {}),
        }}
        value={selected()}
        aria-label={props.ariaLabel}
        aria-describedby={card.describedBy()}
        aria-disabled={props.disabled ? "true" : undefined}
        aria-readonly={!editable() && !props.disabled ? "true" : undefined}
        title={card.shows() ? undefined : props.title}
        onMouseDown={(event) => {
          if (!editable()) event.preventDefault();
        }}
        onKeyDown={(event) => {
          if (!editable() && event.key !== "Tab") event.preventDefault();
        }}
        onChange={onChange}
      >
        <Show when={props.value.kind !== "known"}>
          <option value="" hidden />
        </Show>
        <For each={props.labels}>{(label, index) => <option value={String(index())}>{label}</option>}</For>
      </select>
      <card.Card />
    </>
  );
}
