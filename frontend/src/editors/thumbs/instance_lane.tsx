// A lane row showing one instance at its place in time, or across the whole lane, half faded and marked,
// when its length is not known.
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import type { LanePlacement } from "../layout/layouts";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { InstanceThumb } from "./instance_thumb";
import { LaneUncertain } from "./lane_uncertain";
import { UnknownLength } from "./unknown_length";
import "./instance_lane.css";

export interface InstanceLaneProps {
  clip: ClipId;
  instance: InstanceId;
  playing?: boolean | undefined;
  onClick?: (() => void) | undefined;
  lane: LanePlacement | undefined;
  untimed?: { because: unknown } | undefined;
  disabled?: boolean | undefined;
}

export function InstanceLane(props: InstanceLaneProps) {
  const time = createTimePlacement(() => props.lane?.time);
  const endless = () => props.lane?.placement.endless === true;
  return (
    <div
      class="instance-lane"
      classList={{ "instance-lane-endless": endless(), "instance-lane-disabled": props.disabled === true }}
      onClick={(event) => {
        // The thumbnail calls `onClick` itself; a click bubbling up from it must not count twice.
        if (event.target === event.currentTarget) props.onClick?.();
      }}
    >
      <div
        class="instance-lane-thumb"
        classList={{ "instance-lane-thumb-endless": endless(), "instance-lane-thumb-untimed": !props.lane }}
        style={{
          left: `${(props.lane?.placement.left ?? 0) * 100}%`,
          width: `${(props.lane?.placement.width ?? 1) * 100}%`,
        }}
      >
        <TimePlacementContext.Provider value={time}>
          <InstanceThumb
            clip={props.clip}
            instance={props.instance}
            playing={props.playing}
            onClick={() => props.onClick?.()}
          />
        </TimePlacementContext.Provider>
      </div>
      {props.lane ? (
        <LaneUncertain class="instance-lane-uncertain" stretches={props.lane.placement.uncertain} />
      ) : (
        <UnknownLength class="instance-lane-unknown" because={props.untimed?.because} />
      )}
    </div>
  );
}
