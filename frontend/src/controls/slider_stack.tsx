// A horizontal slider over a numeric range. It draws its own thumb over a native range input, or, for a
// driven value, the band its driver sweeps. A press jumps to the pointer and drags from there; the native
// input's keys commit too while editable.
import { createSignal, Show } from "solid-js";
import { isEditable, type ControlValue } from "../modulation/control_value";
import { useDriverCard } from "./marks/use_driver_card";
import type { EditPhase } from "./number/drag_scale";
import { sliderFraction, sliderValueAt } from "./slider_model";
import { reportRefusal } from "./toggle";
import { useOptimisticValue } from "./use_optimistic_value";
import { usePointerDrag } from "./use_pointer_drag";
import "./slider_stack.css";

export interface SliderStackProps {
  value: ControlValue;
  min: number;
  max: number;
  step?: number | undefined;
  class?: string | undefined;
  title?: string | undefined;
  ariaLabel?: string | undefined;
  // False keeps its card out of the surrounding card publisher.
  publishCard?: boolean | undefined;
  onChange?: ((value: number, phase: EditPhase) => unknown) | undefined;
}

const navigationKeys = new Set([
  "ArrowLeft",
  "ArrowRight",
  "ArrowUp",
  "ArrowDown",
  "Home",
  "End",
  "PageUp",
  "PageDown",
]);

export function SliderStack(props: SliderStackProps) {
  const editable = () => isEditable(props.value);
  const known = (): number | undefined =>
    props.value.kind === "known" && typeof props.value.value === "number" ? props.value.value : undefined;
  const [dragPosition, setDragPosition] = createSignal<number>();
  const optimistic = useOptimisticValue(known, (value: number) => props.onChange?.(value, "commit"));
  const drag = usePointerDrag(editable);
  const card = useDriverCard(() => props.value, {
    title: () => props.title,
    ...(props.publishCard === false ? { publish: false } : {}),
  });

  const position = () => dragPosition() ?? optimistic.value() ?? known() ?? props.min;
  const fraction = () => sliderFraction(position(), props.min, props.max);
  const driven = () => (props.value.kind === "driven" ? props.value : undefined);
  let range: HTMLInputElement | undefined;

  const commit = (value: number) => {
    optimistic.commit(value).catch(reportRefusal);
  };

  const valueAt = (event: PointerEvent): number => {
    const box = range?.getBoundingClientRect();
    if (!box || box.width === 0) return position();
    return sliderValueAt((event.clientX - box.left) / box.width, props.min, props.max, props.step);
  };

  const onPointerDown = (event: PointerEvent) => {
    if (drag.busy(event)) return;
    event.preventDefault();
    range?.focus();
    if (!editable()) return;
    let last = valueAt(event);
    const moveTo = (value: number) => {
      last = value;
      setDragPosition(value);
      props.onChange?.(value, "move");
    };
    moveTo(last);
    drag.start(event, {
      move: (moved) => moveTo(valueAt(moved)),
      release: () => {
        setDragPosition(undefined);
        commit(last);
      },
      cancel: () => {
        setDragPosition(undefined);
        props.onChange?.(optimistic.value() ?? known() ?? last, "cancel");
      },
      end: () => {},
    });
  };

  const onInput = (event: Event & { currentTarget: HTMLInputElement }) => {
    const element = event.currentTarget;
    if (drag.active()) {
      element.value = String(position());
      return;
    }
    if (!editable()) {
      element.value = String(known() ?? props.min);
      return;
    }
    commit(Number(element.value));
  };

  return (
    <div
      classList={{ "slider-stack": true, ...(props.class ? { [props.class]: true } : {}) }}
      style={{ "--slider-fraction": String(fraction()) }}
    >
      <input
        ref={(element) => {
          range = element;
          card.setRef(element);
        }}
        type="range"
        classList={{
          slider: true,
          driven: driven() !== undefined,
          "opens-driver": card.opens(),
          unknown: props.value.kind === "unknown",
          readonly: props.value.kind === "known" && props.value.readonly === true,
        }}
        min={props.min}
        max={props.max}
        step={props.step ?? "any"}
        value={position()}
        title={card.shows() ? undefined : props.title}
        aria-label={props.ariaLabel}
        aria-describedby={card.describedBy()}
        aria-readonly={editable() ? undefined : "true"}
        onPointerDown={onPointerDown}
        onInput={onInput}
        onKeyDown={(event) => {
          if (!editable() && navigationKeys.has(event.key)) event.preventDefault();
        }}
      />
      <div class="slider-marks" aria-hidden="true">
        <Show
          when={driven()?.range}
          fallback={
            <Show when={known() !== undefined}>
              <div class="slider-thumb" />
            </Show>
          }
        >
          {(reach) => {
            const start = () => sliderFraction(Math.min(reach().min, reach().max), props.min, props.max);
            const end = () => sliderFraction(Math.max(reach().min, reach().max), props.min, props.max);
            return (
              <div
                class="slider-driven"
                style={{ "--driven-start": String(start()), "--driven-end": String(end()) }}
              >
                <div class="slider-driven-band" />
                <div class="slider-driven-tick" style={{ "--tick": String(start()) }} />
                <div class="slider-driven-tick" style={{ "--tick": String(end()) }} />
              </div>
            );
          }}
        </Show>
      </div>
      <card.Card />
    </div>
  );
}
