// The one numeric entry control: a value typed in, or dragged vertically in "move" steps that end in one
// "commit" (or a "cancel"). The field keeps showing what it sent until the document confirms it; a driven
// value shows as a read-only chip of its driver.
import { createEffect, createMemo, createSignal, on, Show, untrack } from "solid-js";
import { isEditable, mismatchTitle, type ControlValue } from "../../modulation/control_value";
import { useDriverCard } from "../marks/use_driver_card";
import { SourceChip } from "../marks/source_marks";
import { usePointerDrag } from "../use_pointer_drag";
import { useOptimisticValue } from "../use_optimistic_value";
import {
  clampInto,
  decimalPlaces,
  defaultDragScale,
  formatNumber,
  numberDragFunctions,
  parseNumberText,
  wholeNumberDragScale,
  type DragScale,
  type EditPhase,
  type NumberRules,
} from "./drag_scale";
import { createVerticalDrag } from "./vertical_drag";
import "./number_input.css";

export interface NumberInputProps {
  value: ControlValue;
  min?: number | undefined;
  max?: number | undefined;
  precision?: number | undefined;
  whole?: boolean | undefined;
  drag?: DragScale | undefined;
  disabled?: boolean | undefined;
  title?: string | undefined;
  ariaLabel?: string | undefined;
  class?: string | undefined;
  inputMode?: "decimal" | "numeric" | "text" | undefined;
  formatValue?: ((value: number) => string) | undefined;
  parseValue?: ((text: string) => number | null | undefined) | undefined;
  onChange?: ((value: number, phase: EditPhase) => unknown) | undefined;
}

const dragThreshold = 3;

// A failed commit has already put the field back; the caller's action says why.
function reportFailure(error: unknown): void {
  console.error("Could not change the value:", error);
}

export function dragScaleFor(props: Pick<NumberInputProps, "drag" | "whole" | "min" | "max">): DragScale | undefined {
  if (props.drag) return props.drag;
  if (props.whole) return wholeNumberDragScale;
  if (props.min !== undefined && props.max !== undefined) return defaultDragScale(props.min, props.max);
  return undefined;
}

export function NumberInput(props: NumberInputProps) {
  const rules = (): NumberRules => ({
    min: props.min,
    max: props.max,
    decimals: decimalPlaces(props.precision, props.whole),
  });
  const format = (value: number) => formatNumber(value, rules(), props.formatValue);
  const parse = (text: string) => parseNumberText(text, rules(), props.parseValue);
  const editable = () => isEditable(props.value) && props.disabled !== true;
  const known = (): number | undefined =>
    props.value.kind === "known" && typeof props.value.value === "number" ? props.value.value : undefined;
  const mismatched = () => props.value.kind === "mismatched";
  const scale = createMemo(() => dragScaleFor(props));

  const [focused, setFocused] = createSignal(false);
  const [dragMoved, setDragMoved] = createSignal(false);
  const [text, setText] = createSignal("");
  let typed = false;
  let cancelled = false;
  let textAtFocus = "";

  const optimistic = useOptimisticValue(
    known,
    (value: number) => props.onChange?.(value, "commit"),
    () => focused(),
  );
  const drag = usePointerDrag(editable);

  const documentText = (): string => {
    const value = props.value;
    if (value.kind === "known" && typeof value.value === "number") return format(value.value);
    if (value.kind === "mismatched") return value.stored;
    return "";
  };
  const shownText = () => {
    const sent = optimistic.value();
    return sent !== undefined ? format(sent) : documentText();
  };
  createEffect(() => {
    if (focused() || dragMoved() || optimistic.value() !== undefined) return;
    setText(documentText());
  });

  const card = useDriverCard(() => props.value, {
    format,
    title: () => props.title,
    lit: () => (props.value.kind === "driven" ? [props.value.by.key] : undefined),
  });

  let input: HTMLInputElement | undefined;
  // A value that becomes driven ends the typing.
  createEffect(
    on(
      () => props.value.kind === "driven",
      (driven) => {
        if (driven && untrack(focused)) {
          cancelled = true;
          setFocused(false);
        }
      },
    ),
  );

  const commit = (value: number) => {
    optimistic.commit(value).catch(reportFailure);
  };

  const onPointerDown = (event: PointerEvent) => {
    if (drag.busy(event)) return;
    const dragScale = scale();
    if (event.button !== 0 || !editable() || focused() || mismatched() || !dragScale) return;
    event.preventDefault();
    const { min, max } = props;
    const tracker = createVerticalDrag(
      event,
      clampInto(known() ?? min ?? 0, min, max),
      numberDragFunctions(dragScale, rules()),
      dragThreshold,
    );
    let last: number | undefined;
    document.body.style.cursor = "ns-resize";
    drag.start(event, {
      move(moved) {
        const value = tracker.move(moved);
        if (value === undefined) return;
        last = value;
        setDragMoved(true);
        setText(format(value));
        props.onChange?.(value, "move");
      },
      release(up) {
        const value = tracker.end(up);
        if (value === undefined) return;
        setText(format(value));
        commit(value);
      },
      cancel() {
        if (!tracker.moved()) return;
        const back = optimistic.value() ?? known();
        setText(back !== undefined ? format(back) : documentText());
        const reported = back ?? last;
        if (reported !== undefined) props.onChange?.(reported, "cancel");
      },
      end() {
        document.body.style.cursor = "";
        setDragMoved(false);
      },
    });
  };

  const onDoubleClick = () => {
    if (!editable() || !input) return;
    input.focus();
    input.select();
  };
  const onFocus = () => {
    textAtFocus = untrack(text);
    typed = false;
    cancelled = false;
    setFocused(true);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      input?.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      cancelled = true;
      input?.blur();
    }
  };
  const onBlur = () => {
    if (!untrack(focused)) return;
    const typedText = untrack(text);
    if (cancelled) {
      cancelled = false;
      setText(shownText());
      setFocused(false);
      return;
    }
    if (editable()) {
      if (typedText === textAtFocus) {
        if (mismatched() && typed) {
          const value = parse(typedText);
          if (value !== undefined) {
            setText(format(value));
            commit(value);
          }
        }
      } else {
        const value = parse(typedText);
        if (value !== undefined) {
          setText(format(value));
          commit(value);
        }
      }
    }
    setFocused(false);
    // What was not committed gives way to the value in flight or the document's.
    setText(shownText());
  };

  const draggable = () => scale() !== undefined && !focused() && editable() && !mismatched();
  const classes = (extra: Record<string, boolean>) => ({
    "number-input": true,
    disabled: props.disabled === true,
    ...extra,
    ...(props.class ? { [props.class]: true } : {}),
  });

  return (
    <>
      <Show
        when={props.value.kind === "driven" ? props.value : undefined}
        fallback={
          <input
            ref={(element) => {
              input = element;
              card.setRef(element);
            }}
            type="text"
            classList={classes({ unknown: props.value.kind === "unknown", mismatched: mismatched() })}
            value={text()}
            inputmode={props.inputMode ?? "decimal"}
            title={
              props.value.kind === "mismatched"
                ? mismatchTitle(props.value.problem, props.title)
                : card.shows()
                  ? undefined
                  : props.title
            }
            aria-label={props.ariaLabel}
            aria-describedby={card.describedBy()}
            readOnly={!editable()}
            aria-readonly={editable() ? undefined : "true"}
            aria-disabled={props.disabled ? "true" : undefined}
            tabIndex={props.disabled ? -1 : undefined}
            style={{
              cursor: draggable() ? "ns-resize" : undefined,
              color: mismatched() && editable() ? "var(--color-error)" : undefined,
            }}
            onPointerDown={onPointerDown}
            onDblClick={onDoubleClick}
            onFocus={onFocus}
            onBlur={onBlur}
            onKeyDown={onKeyDown}
            onInput={(event) => {
              typed = true;
              setText(event.currentTarget.value);
            }}
          />
        }
      >
        {(driven) => (
          <div
            ref={card.setRef}
            role="textbox"
            aria-readonly="true"
            classList={classes({ driven: true, named: true, "opens-driver": card.opens() })}
            aria-label={props.ariaLabel}
            aria-describedby={card.describedBy()}
            aria-disabled={props.disabled ? "true" : undefined}
            tabIndex={props.disabled ? -1 : 0}
          >
            <SourceChip origin={driven().by.origin} kind={driven().by.kind} name={driven().by.name} />
          </div>
        )}
      </Show>
      <card.Card />
    </>
  );
}
