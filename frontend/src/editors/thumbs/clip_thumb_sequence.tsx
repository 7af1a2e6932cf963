// A sequence's stages laid end to end on its time axis, or as equal cells when they cannot be.
import { createMemo, Index, Show, useContext } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { sameElements } from "../common/same_elements";
import { useChildTimings, useStageLayout } from "../layout/clip_time_layout";
import type { StagePlacement } from "../layout/layouts";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { NestedThumb } from "./nested_thumb";
import { ThumbBodyEdges } from "./thumb_body_edges";
import type { ThumbChild } from "./thumb_data";
import { ThumbUncertainArea } from "./thumb_uncertain_area";
import "./clip_thumb_containers.css";

export interface ClipThumbSequenceProps {
  parentClip: ClipId;
  stages: ThumbChild[];
  actives: number[];
}

// Below this a slot's edge and its placement's edge are the same place.
const cutTolerance = 0.000000001;

export interface SlotCuts {
  cutStart: boolean;
  cutEnd: boolean;
  // How much of the placement lies before the slot, as a percentage of the placement.
  itemCut: number;
}

export function slotCuts(stage: StagePlacement): SlotCuts {
  const { placement, slot } = stage;
  const cutBefore = Math.max(slot.left - placement.left, 0);
  return {
    cutStart: slot.left - placement.left > cutTolerance,
    cutEnd: placement.left + placement.width - (slot.left + slot.width) > cutTolerance,
    itemCut: placement.width > 0 ? (cutBefore / placement.width) * 100 : 0,
  };
}

export function ClipThumbSequence(props: ClipThumbSequenceProps) {
  const context = useContext(TimePlacementContext);
  // The data is read anew with every process snapshot; the layout follows only the listed instances.
  const ids = createMemo(() => props.stages.map((child) => child.instanceId), undefined, { equals: sameElements });
  const layout = useStageLayout(props.parentClip, ids, context);
  const childTiming = useChildTimings(props.parentClip, context);
  const placed = () => context?.()?.placed !== undefined;
  return (
    <Show
      when={layout().stages}
      fallback={
        <div class="clip-thumb-sequence" classList={{ "clip-thumb-sequence-on-axis": placed() }}>
          <Index each={props.stages}>
            {(child, index) => {
              const time = createTimePlacement(() => childTiming(child().instanceId));
              return (
                <div class="clip-thumb-sequence-stage" classList={{ "clip-thumb-sequence-untimed": !time() }}>
                  <TimePlacementContext.Provider value={time}>
                    <NestedThumb
                      parentClip={props.parentClip}
                      instance={child().instanceId}
                      playing={props.actives.includes(index)}
                    />
                  </TimePlacementContext.Provider>
                </div>
              );
            }}
          </Index>
        </div>
      }
    >
      {(stages) => (
        <div
          class="clip-thumb-sequence clip-thumb-sequence-staged"
          classList={{ "clip-thumb-sequence-on-axis": placed() }}
        >
          <div class="clip-thumb-sequence-lane">
            <Index each={props.stages}>
              {(child, index) => {
                const stage = () => stages()[index];
                const time = createTimePlacement(() => stage()?.time);
                return (
                  <Show when={stage() && stage()!.slot.width > 0 ? stage() : undefined}>
                    {(shown) => {
                      const cuts = () => slotCuts(shown());
                      const slot = () => shown().slot;
                      const placement = () => shown().placement;
                      return (
                        <div
                          class="clip-thumb-sequence-slot"
                          classList={{
                            "clip-thumb-sequence-cut-start": cuts().cutStart,
                            "clip-thumb-sequence-cut-end": cuts().cutEnd,
                            "clip-thumb-sequence-endless": placement().endless,
                          }}
                          style={{ left: `${slot().left * 100}%`, width: `${slot().width * 100}%` }}
                        >
                          <div
                            class="clip-thumb-sequence-box"
                            style={{
                              left: `${((placement().left - slot().left) / slot().width) * 100}%`,
                              width: `${(placement().width / slot().width) * 100}%`,
                              "--item-cut": `${cuts().itemCut}%`,
                            }}
                          >
                            <TimePlacementContext.Provider value={time}>
                              <NestedThumb
                                parentClip={props.parentClip}
                                instance={child().instanceId}
                                playing={props.actives.includes(index)}
                              />
                            </TimePlacementContext.Provider>
                            <ThumbUncertainArea class="clip-thumb-sequence-uncertain" stretches={placement().uncertain} />
                          </div>
                        </div>
                      );
                    }}
                  </Show>
                );
              }}
            </Index>
          </div>
          <div class="clip-thumb-sequence-axis">
            <ThumbBodyEdges edges={layout().bodyEdges ?? {}} />
          </div>
        </div>
      )}
    </Show>
  );
}
