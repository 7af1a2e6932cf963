// One placed item of a timeline lane: its instance's thumbnail at its place in time, on its row, trimmed
// where its neighbours cover it and widened with a pad when it would be too narrow to see.
import { createMemo, Show } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import type { ItemPlacement, TimelineBox } from "../layout/timeline_layout";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { InstanceThumb } from "../thumbs/instance_thumb";
import { LaneUncertain } from "../thumbs/lane_uncertain";
import { UnknownLength } from "../thumbs/unknown_length";
import { TimelineItemPad } from "./timeline_item_pad";
import { itemGeometry } from "./timeline_model";

export interface TimelineItemProps {
  // The timeline clip.
  clip: ClipId;
  // The item as shown (a copy being made has an id of its own) and the instance whose clip it shows.
  instance: InstanceId;
  original: InstanceId;
  box: TimelineBox;
  placement: ItemPlacement;
  beatToX(beat: number): number;
  selected: boolean;
  playing: boolean;
}

const px = (value: number) => `${value}px`;

export function TimelineItem(props: TimelineItemProps) {
  const geometry = createMemo(() => itemGeometry(props.box, props.placement, props.beatToX));
  const time = createTimePlacement(() => props.box.timed?.time);
  return (
    <div
      class="timeline-item"
      classList={{
        "timeline-item-selected": props.selected,
        "timeline-item-cut-start": geometry().cutStart,
        "timeline-item-cut-end": geometry().cutEnd,
        "timeline-item-endless": props.box.timed?.placement.endless === true,
        "timeline-item-untimed": props.box.timed === undefined,
        "timeline-item-padded": geometry().padded,
      }}
      data-instance={props.instance}
      style={{
        left: px(geometry().left),
        width: px(geometry().width),
        "--row": props.placement.row,
        "--rows": props.placement.rows,
        "--row-gap": "1px",
        "--item-cut": px(geometry().itemCut),
      }}
    >
      <Show when={geometry().padded}>
        <TimelineItemPad clip={props.clip} instance={props.original} playing={props.playing} />
      </Show>
      <div class="timeline-item-box" style={{ left: px(geometry().boxLeft), width: px(geometry().boxWidth) }}>
        <TimePlacementContext.Provider value={time}>
          <InstanceThumb clip={props.clip} instance={props.original} playing={props.playing} />
        </TimePlacementContext.Provider>
        <Show
          when={props.box.timed}
          fallback={<UnknownLength class="timeline-item-unknown" because={props.box.because} />}
        >
          {(timed) => <LaneUncertain class="timeline-item-uncertain" stretches={timed().placement.uncertain} />}
        </Show>
      </div>
    </div>
  );
}
