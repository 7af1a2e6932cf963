// A loop's child repeated pass after pass on the parent's time axis, or boxed with its iteration label when
// the passes cannot be laid out.
import { createMemo, Index, Show, useContext } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { useProcess } from "../../stores/process/process_context";
import type { LoopRun } from "../../stores/process/selectors";
import { paletteColor } from "../../vocabulary/colors";
import { createElementSize } from "../audio/element_size";
import { useChildTimings, useClipTiming } from "../layout/clip_time_layout";
import { extentOnAxis, instanceTiming } from "../layout/lane_extents";
import type { TimePlacement } from "../layout/layouts";
import { loopPasses, type LoopPass } from "../layout/loop_passes";
import { throughInstance } from "../layout/time_axis";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { useInstancePath } from "./instance_path";
import { LoopIterations } from "./loop_iterations";
import { NestedThumb } from "./nested_thumb";
import { ThumbBodyEdges } from "./thumb_body_edges";
import { contentMinHeight, slotsPlayingPass } from "./thumb_model";
import "./clip_thumb_containers.css";

export interface ClipThumbLoopProps {
  parentClip: ClipId;
  childClip: ClipId | undefined;
  childInstance: InstanceId | undefined;
  runs: LoopRun[];
}

// Passes drawn one by one; from the next one on, the rest of the span is drawn as stripes.
export const drawnPasses = 64;

interface PassLayout {
  passes: LoopPass[];
  // Where the striped rest starts, as a fraction of the span.
  rest: number | undefined;
  span: number;
  passLength: number;
  childTime: (pass: LoopPass) => TimePlacement | undefined;
  edges: { start: number; end?: number };
}

export function ClipThumbLoop(props: ClipThumbLoopProps) {
  const context = useContext(TimePlacementContext);
  const document = useDocument();
  const process = useProcess();
  const outer = useInstancePath();
  const record = useClipTiming(props.parentClip, context);
  const childTiming = useChildTimings(props.parentClip, context);

  // The loop's data is read anew with every process snapshot; the passes follow only the child and timings.
  const childInstance = createMemo(() => props.childInstance);
  const layout = createMemo((): PassLayout | undefined => {
    const placed = context?.()?.placed;
    const child = childInstance();
    const timing = record();
    if (!placed || child === undefined || !timing) return undefined;
    const known = instanceTiming(timing.instances[child]);
    if (!known) return undefined;
    const onAxis = throughInstance(placed.onAxis, known.tempi);
    const extent = extentOnAxis(known.extent, onAxis);
    const pass = { head: extent.head, length: extent.tailStart, tailEnd: extent.tailEnd };
    const passes = loopPasses(pass, placed.span, placed.bodyStart, drawnPasses + 1);
    if (passes.length === 0) return undefined;
    const first = Object.keys(timing.instances)[0] === child;
    const own = timing.own.type === "known" ? placed.onAxis(timing.own.value.tail_start) : undefined;
    const edges: PassLayout["edges"] = { start: placed.bodyStart / placed.span };
    if (own && own.min === own.max && Number.isFinite(own.max)) edges.end = (placed.bodyStart + own.max) / placed.span;
    return {
      passes: passes.slice(0, drawnPasses),
      rest: passes.length > drawnPasses ? passes[drawnPasses]!.slot.from / placed.span : undefined,
      span: placed.span,
      passLength: pass.length.min,
      childTime: (shown) =>
        first
          ? {
              timing: known.timing,
              placed: {
                span: shown.window.to - shown.window.from,
                bodyStart: shown.bodyStart - shown.window.from,
                onAxis,
              },
            }
          : undefined,
      edges,
    };
  });

  const restColor = () => {
    const clip = props.childClip === undefined ? undefined : document.document.clips[props.childClip];
    return paletteColor(clip?.color).hex("rgb");
  };
  const { ref, size } = createElementSize();

  return (
    <div
      ref={ref}
      class="clip-thumb-loop"
      classList={{
        "clip-thumb-loop-timed": layout() !== undefined,
        "clip-thumb-loop-washed": size().height < contentMinHeight,
        "clip-thumb-loop-low": size().height < 16,
      }}
    >
      <Show when={props.childInstance} fallback={<div class="clip-thumb-loop-empty" />}>
        {(child) => (
          <Show when={layout()} fallback={<LoopBoxed {...props} childInstance={child()} timing={childTiming} />}>
            {(shown) => (
              <>
                <Index each={shown().passes}>
                  {(passOf) => {
                    const slot = () => passOf().slot;
                    const slotWidth = () => slot().to - slot().from;
                    const time = createTimePlacement(() => shown().childTime(passOf()));
                    const slots = createMemo(() => slotsPlayingPass(props.runs, passOf().index), undefined, {
                      equals: (a, b) => a.length === b.length && a.every((value, index) => value === b[index]),
                    });
                    const playing = () =>
                      props.childClip !== undefined &&
                      slots().length > 0 &&
                      process.selectors.playing(props.childClip, [...outer(), { instance: child(), slots: slots() }]);
                    return (
                      <div
                        class="clip-thumb-loop-slot"
                        style={{
                          left: `${(slot().from / shown().span) * 100}%`,
                          width: `${(slotWidth() / shown().span) * 100}%`,
                        }}
                      >
                        <div
                          class="clip-thumb-loop-pass"
                          style={{
                            left: `${((passOf().window.from - slot().from) / slotWidth()) * 100}%`,
                            width: `${((passOf().window.to - passOf().window.from) / slotWidth()) * 100}%`,
                          }}
                        >
                          <div class="clip-thumb-loop-content">
                            <TimePlacementContext.Provider value={time}>
                              <NestedThumb
                                parentClip={props.parentClip}
                                instance={child()}
                                slots={slots}
                                playing={playing()}
                              />
                            </TimePlacementContext.Provider>
                          </div>
                        </div>
                      </div>
                    );
                  }}
                </Index>
                <Show when={shown().rest}>
                  {(rest) => (
                    <div
                      class="clip-thumb-loop-rest"
                      style={{
                        left: `${rest() * 100}%`,
                        width: `${(1 - rest()) * 100}%`,
                        "--loop-rest-pass": `${(shown().passLength / ((1 - rest()) * shown().span)) * 100}%`,
                        "--loop-rest-color": restColor(),
                      }}
                    />
                  )}
                </Show>
                <div class="clip-thumb-loop-axis">
                  <ThumbBodyEdges edges={shown().edges} />
                </div>
              </>
            )}
          </Show>
        )}
      </Show>
    </div>
  );
}

function LoopBoxed(
  props: ClipThumbLoopProps & {
    childInstance: InstanceId;
    timing: (instance: InstanceId) => TimePlacement | undefined;
  },
) {
  const time = createTimePlacement(() => props.timing(props.childInstance));
  return (
    <div class="clip-thumb-loop-boxed">
      <div class="clip-thumb-loop-content">
        <TimePlacementContext.Provider value={time}>
          <NestedThumb parentClip={props.parentClip} instance={props.childInstance} playing={props.runs.length > 0} />
        </TimePlacementContext.Provider>
      </div>
      <LoopIterations runs={props.runs} compact class="clip-thumb-loop-iterations" />
    </div>
  );
}
