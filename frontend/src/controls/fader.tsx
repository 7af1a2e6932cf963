// A vertical gain slider on a decibel meter scale. A press jumps to the level under the pointer, moves report
// "move" and the release "commits"; a commit that fails puts the fader back on the document's value.
import { createEffect, createSignal, on, Show, untrack } from "solid-js";
import { isEditable, type ControlValue } from "../modulation/control_value";
import { faderCardText, faderTooltipText, faderTop, faderValueAt, type FaderScale } from "./fader_model";
import { FloatingTooltip } from "./floating_tooltip";
import { useDriverCard } from "./marks/use_driver_card";
import type { EditPhase } from "./number/drag_scale";
import { usePointerDrag } from "./use_pointer_drag";
import "./fader.css";

export interface FaderProps {
  value: ControlValue;
  range: FaderScale;
  title?: string | undefined;
  snapTo?: number | undefined;
  snapThreshold?: number | undefined;
  // May return a promise from a "commit".
  onChange?: ((value: number, phase: EditPhase) => unknown) | undefined;
}

// The fader is already back on the document's value; the caller's action says why.
function reportFailure(error: unknown): void {
  console.error("Could not change the value:", error);
}

const percent = (fraction: number) => `${fraction * 100}%`;

export function Fader(props: FaderProps) {
  const known = (): number | undefined => {
    const value = props.value;
    if (value.kind !== "known" || typeof value.value !== "number") return undefined;
    return Math.min(props.range.max, Math.max(props.range.min, value.value));
  };
  const editable = () => isEditable(props.value);

  const [local, setLocal] = createSignal(known() ?? props.range.min);
  const [dragging, setDragging] = createSignal(false);
  const [anchor, setAnchor] = createSignal({ x: 0, y: 0 });
  const drag = usePointerDrag(editable);
  // Counts drags, so that a failed commit knows whether another one began since.
  let drags = 0;

  createEffect(
    on([known, dragging], ([value, running]) => {
      if (!running && value !== undefined) setLocal(value);
    }),
  );

  const card = useDriverCard(() => props.value, { format: faderCardText, title: () => props.title });

  const onPointerDown = (event: PointerEvent & { currentTarget: HTMLDivElement }) => {
    if (drag.busy(event) || !editable()) return;
    event.preventDefault();
    const box = event.currentTarget.getBoundingClientRect();
    const height = Math.max(1, box.height);
    const valueAt = (pointer: PointerEvent) =>
      faderValueAt(props.range, pointer.clientY - box.top, height, {
        snapTo: props.snapTo,
        snapThreshold: props.snapThreshold,
      });
    const show = (value: number) => {
      setLocal(value);
      setAnchor({ x: box.left + box.width / 2, y: box.top + height * faderTop(props.range, value) - 5 });
    };
    drags += 1;
    const thisDrag = drags;
    const first = valueAt(event);
    setDragging(true);
    show(first);
    props.onChange?.(first, "move");
    drag.start(event, {
      move(moved) {
        const value = valueAt(moved);
        show(value);
        props.onChange?.(value, "move");
      },
      release(up) {
        const value = valueAt(up);
        setDragging(false);
        setLocal(value);
        const failed = (error: unknown) => {
          if (drags === thisDrag && !dragging() && untrack(local) === value) setLocal(known() ?? value);
          reportFailure(error);
        };
        try {
          Promise.resolve(props.onChange?.(value, "commit")).catch(failed);
        } catch (error) {
          failed(error);
        }
      },
      cancel() {
        setDragging(false);
        props.onChange?.(known() ?? untrack(local), "cancel");
      },
      end() {
        setDragging(false);
      },
    });
  };

  const drivenBand = () => {
    if (props.value.kind !== "driven" || !props.value.range) return undefined;
    const { min, max } = props.value.range;
    const top = faderTop(props.range, Math.max(min, max));
    const bottom = faderTop(props.range, Math.min(min, max));
    return { top, bottom };
  };

  return (
    <>
      <div
        ref={card.setRef}
        classList={{
          fader: true,
          dragging: dragging(),
          driven: props.value.kind === "driven",
          "opens-driver": card.opens(),
          unknown: props.value.kind === "unknown",
          readonly: props.value.kind === "known" && props.value.readonly === true,
        }}
        aria-describedby={card.describedBy()}
        onPointerDown={onPointerDown}
      >
        <div class="fader-track" />
        <Show when={props.snapTo !== undefined ? { at: props.snapTo } : undefined}>
          {(snap) => <div class="fader-zero" style={{ top: percent(faderTop(props.range, snap().at)) }} />}
        </Show>
        <Show
          when={drivenBand()}
          fallback={
            <Show when={props.value.kind === "known"}>
              <div class="fader-thumb" style={{ top: percent(faderTop(props.range, local())) }} />
            </Show>
          }
        >
          {(band) => (
            <div class="fader-driven">
              <div
                class="fader-driven-band"
                style={{ top: percent(band().top), height: percent(band().bottom - band().top) }}
              />
              <div class="fader-driven-tick" style={{ top: percent(band().top) }} />
              <div class="fader-driven-tick" style={{ top: percent(band().bottom) }} />
            </div>
          )}
        </Show>
      </div>
      <FloatingTooltip visible={dragging()} x={anchor().x} y={anchor().y} centerX offsetX={0} offsetY={8}>
        {faderTooltipText(local())}
      </FloatingTooltip>
      <card.Card />
    </>
  );
}
