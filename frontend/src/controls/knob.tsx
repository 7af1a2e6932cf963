// A round dial for one numeric parameter. A vertical drag reports every step as "move" and ends in one
// "commit" (or a "cancel" with the value to return to); outside a drag the dial shows the document's value.
import { createEffect, createSignal, on, Show, untrack } from "solid-js";
import { isEditable, type ControlValue } from "../modulation/control_value";
import { FloatingTooltip } from "./floating_tooltip";
import {
  arcPath,
  knobDragFunctions,
  knobText,
  notchLine,
  positionAngle,
  startAngle,
  sweepAngle,
  valueArcPath,
  valueToPosition,
  type KnobShape,
  type KnobSettings,
} from "./knob_model";
import { useDriverCard } from "./marks/use_driver_card";
import type { EditPhase } from "./number/drag_scale";
import { createVerticalDrag } from "./number/vertical_drag";
import { usePointerDrag } from "./use_pointer_drag";
import "./knob.css";

export interface KnobProps {
  value: ControlValue;
  settings: KnobSettings;
  skew?: number | undefined;
  bipolarCenter?: number | undefined;
  // Pixels of vertical drag for the whole travel.
  sensitivity?: number | undefined;
  disabled?: boolean | undefined;
  color?: string | undefined;
  title?: string | undefined;
  onChange?: ((value: number, phase: EditPhase) => unknown) | undefined;
}

const dragThreshold = 1;

export function Knob(props: KnobProps) {
  const shape = (): KnobShape => ({ settings: props.settings, skew: props.skew, bipolarCenter: props.bipolarCenter });
  const known = (): number | undefined => {
    const value = props.value;
    if (value.kind !== "known" || typeof value.value !== "number") return undefined;
    return Math.min(props.settings.max, Math.max(props.settings.min, value.value));
  };
  const editable = () => isEditable(props.value) && props.disabled !== true;

  const [local, setLocal] = createSignal(known() ?? props.settings.min);
  const [dragging, setDragging] = createSignal(false);
  const [fine, setFine] = createSignal(false);
  const [anchor, setAnchor] = createSignal({ x: 0, y: 0, yBelow: 0 });
  const drag = usePointerDrag(editable);

  createEffect(
    on([known, dragging], ([value, running]) => {
      if (!running && value !== undefined) setLocal(value);
    }),
  );

  const card = useDriverCard(() => props.value, {
    format: (value) => knobText(props.settings, value, false, true),
    title: () => props.title,
  });

  let root: HTMLDivElement | undefined;
  const placeTooltip = () => {
    if (!root) return;
    const box = root.getBoundingClientRect();
    setAnchor({ x: box.left + box.width / 2, y: box.top, yBelow: box.bottom });
  };

  const onPointerDown = (event: PointerEvent) => {
    if (drag.busy(event) || !editable()) return;
    event.preventDefault();
    setDragging(true);
    setFine(event.shiftKey);
    placeTooltip();
    const functions = knobDragFunctions(shape(), props.sensitivity ?? 150);
    const tracker = createVerticalDrag(event, functions.position(untrack(local)), functions, dragThreshold);
    drag.start(event, {
      move(moved) {
        const value = tracker.move(moved);
        if (value === undefined) return;
        placeTooltip();
        setFine(tracker.fine());
        setLocal(value);
        props.onChange?.(value, "move");
      },
      release(up) {
        const value = tracker.end(up);
        if (value === undefined) return;
        setFine(tracker.fine());
        setLocal(value);
        props.onChange?.(value, "commit");
      },
      cancel() {
        props.onChange?.(known() ?? untrack(local), "cancel");
      },
      end() {
        setDragging(false);
        setFine(false);
      },
    });
  };

  const position = () => valueToPosition(shape(), local());
  const angle = () => positionAngle(position());
  const driven = () => (props.value.kind === "driven" ? props.value.range : undefined);
  const drivenAngles = () => {
    const range = driven();
    if (!range) return undefined;
    const ends = [range.min, range.max].map((end) => positionAngle(valueToPosition(shape(), end)));
    return { from: Math.min(...ends), to: Math.max(...ends) };
  };
  const centreNotch = notchLine(0);

  return (
    <div
      ref={(element) => {
        root = element;
        card.setRef(element);
      }}
      classList={{
        knob: true,
        readonly: props.value.kind === "known" && props.value.readonly === true,
        driven: props.value.kind === "driven",
        "opens-driver": card.opens(),
        unknown: props.value.kind === "unknown",
        disabled: props.disabled === true,
      }}
      aria-describedby={card.describedBy()}
      aria-disabled={props.disabled ? "true" : undefined}
    >
      <svg class="knob-svg" viewBox="0 0 100 100" onPointerDown={onPointerDown}>
        <path class="knob-track" d={arcPath(startAngle, startAngle + sweepAngle)} />
        <circle class="knob-body" cx="50" cy="50" r="32%" />
        <Show when={drivenAngles()}>
          {(angles) => (
            <g class="knob-driven">
              <path class="knob-driven-band" d={arcPath(angles().from, angles().to)} />
              <line class="knob-driven-notch" {...notchLine(angles().from)} />
              <line class="knob-driven-notch" {...notchLine(angles().to)} />
            </g>
          )}
        </Show>
        <Show when={props.value.kind === "known"}>
          <path
            class="knob-arc"
            d={valueArcPath(position(), props.bipolarCenter !== undefined)}
            style={{ stroke: props.color ?? "var(--accent-color)" }}
          />
        </Show>
        <Show when={props.bipolarCenter !== undefined}>
          <line class="knob-notch" {...centreNotch} />
        </Show>
        <Show when={props.value.kind === "known"}>
          <line
            class="knob-pointer"
            x1="50%"
            y1="26%"
            x2="50%"
            y2="42%"
            style={{ transform: `rotate(${angle()}deg)` }}
          />
        </Show>
      </svg>
      <card.Card />
      <FloatingTooltip
        visible={dragging()}
        x={anchor().x}
        y={anchor().y}
        yBelow={anchor().yBelow}
        centerX
        offsetX={0}
        offsetY={8}
      >
        {knobText(props.settings, local(), fine())}
      </FloatingTooltip>
    </div>
  );
}
