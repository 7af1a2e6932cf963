// A stack's layers or a choice's options as lanes, each instance at its place on the container's time axis.
import { createMemo, Index, Show, useContext } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { createElementSize } from "../audio/element_size";
import { sameElements } from "../common/same_elements";
import { useLaneLayout } from "../layout/clip_time_layout";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { NestedThumb } from "./nested_thumb";
import { ThumbBodyEdges } from "./thumb_body_edges";
import type { ThumbChild } from "./thumb_data";
import { laneSpacing } from "./thumb_model";
import { ThumbUncertainArea } from "./thumb_uncertain_area";
import "./clip_thumb_containers.css";

export interface ClipThumbLanesProps {
  parentClip: ClipId;
  instances: ThumbChild[];
  actives: number[];
}

export function ClipThumbLanes(props: ClipThumbLanesProps) {
  const context = useContext(TimePlacementContext);
  const placed = () => context?.()?.placed !== undefined;
  // The data is read anew with every process snapshot; the layout follows only the listed instances.
  const ids = createMemo(() => props.instances.map((child) => child.instanceId), undefined, { equals: sameElements });
  const layout = useLaneLayout(props.parentClip, ids, context);
  const { ref, size } = createElementSize();
  const spacing = () =>
    laneSpacing(
      size().height,
      props.instances.map(() => 1),
    );
  return (
    <div
      ref={ref}
      class="clip-thumb-lanes"
      classList={{ "clip-thumb-lanes-on-axis": placed() }}
      style={{ "--lanes-spacing": `${spacing() ?? 0}px` }}
    >
      <Show when={spacing() !== undefined} fallback={<div class="thumb-frame-tint" />}>
        <Index each={props.instances}>
          {(child, index) => {
            const lane = () => layout().lanes[index];
            const time = createTimePlacement(() => lane()?.time);
            return (
              <div class="clip-thumb-lanes-row">
                <div
                  class="clip-thumb-lanes-placed"
                  classList={{
                    "clip-thumb-lanes-endless": lane()?.placement.endless === true,
                    "clip-thumb-lanes-untimed": lane() === undefined,
                  }}
                  style={
                    lane()
                      ? { left: `${lane()!.placement.left * 100}%`, width: `${lane()!.placement.width * 100}%` }
                      : undefined
                  }
                >
                  <div class="clip-thumb-lanes-instance">
                    <TimePlacementContext.Provider value={time}>
                      <NestedThumb
                        parentClip={props.parentClip}
                        instance={child().instanceId}
                        playing={props.actives.includes(index)}
                      />
                    </TimePlacementContext.Provider>
                  </div>
                  <Show when={lane()}>
                    {(shown) => (
                      <ThumbUncertainArea class="clip-thumb-lanes-uncertain" stretches={shown().placement.uncertain} />
                    )}
                  </Show>
                </div>
              </div>
            );
          }}
        </Index>
        <div class="clip-thumb-lanes-axis">
          <ThumbBodyEdges edges={layout().bodyEdges} />
        </div>
      </Show>
    </div>
  );
}
