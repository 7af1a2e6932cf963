// A timeline's items on packed rows, lane by lane, over the range its items reach or, when it is placed on
// a parent's axis, over the part of its own beats that the placement shows.
import { type Accessor, createMemo, For, Index, Show, useContext } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { useDocument } from "../../stores/document/document_context";
import { useProcess } from "../../stores/process/process_context";
import type { KeyedPlayhead } from "../../stores/process/selectors";
import { instanceClipId } from "../../vocabulary/input_paths";
import { createElementSize } from "../audio/element_size";
import { useSmoothedPlayheads } from "../common/smoothed_playheads";
import { createLaneItems, useTimelineLayout } from "../layout/clip_time_layout";
import type { BeatRange, LaneRows, TimelineBox } from "../layout/timeline_layout";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { useTimelineCore } from "../models/timeline_core";
import { reportBodyStart } from "./body_start";
import { ClipThumbCursors } from "./clip_thumb_cursors";
import { useInstancePath } from "./instance_path";
import { NestedThumb } from "./nested_thumb";
import { ThumbBodyEdges } from "./thumb_body_edges";
import { laneSpacing } from "./thumb_model";
import { ThumbUncertainArea } from "./thumb_uncertain_area";
import "./clip_thumb_containers.css";

export interface ClipThumbTimelineProps {
  clip: ClipId;
  playheads: KeyedPlayhead[];
}

const cutTolerance = 0.000000001;

export function ClipThumbTimeline(props: ClipThumbTimelineProps) {
  const context = useContext(TimePlacementContext);
  const document = useDocument();
  const process = useProcess();
  const outer = useInstancePath();
  const core = useTimelineCore(props.clip);
  const layout = useTimelineLayout(props.clip, core.lanes, core.original, context);
  const placed = () => context?.()?.placed;

  // One beat of this timeline on the parent's axis, when placed there.
  const beatOnParent = createMemo(() => {
    const where = placed();
    const axis = layout.axis();
    if (!where || axis?.type !== "beats") return undefined;
    return where.onAxis({ min: 1, max: 1, domain: axis });
  });
  const shown = createMemo((): BeatRange | undefined => {
    const where = placed();
    const beat = beatOnParent();
    if (where && beat && beat.max > 0 && Number.isFinite(beat.max)) {
      return { start: -where.bodyStart / beat.max, end: (where.span - where.bodyStart) / beat.max };
    }
    const reached = layout.reached();
    const end = Math.max(reached.end, core.bodyLength() ?? reached.end);
    return end > reached.start ? { start: reached.start, end } : undefined;
  });
  const x = (beat: number) => {
    const range = shown();
    return range ? (beat - range.start) / (range.end - range.start) : 0;
  };

  const lanes = createMemo(() => {
    const range = shown();
    if (!range) return [];
    return core
      .lanes()
      .filter((lane) => lane.items.length > 0)
      .map((lane) => layout.laneRows(lane, range));
  });
  const { ref, size } = createElementSize();
  const spacing = () =>
    laneSpacing(
      size().height,
      lanes().map((lane) => lane.rows),
    );

  const edges = () => {
    const length = core.bodyLength();
    const beat = beatOnParent();
    const exact = !placed() || (beat !== undefined && beat.min === beat.max);
    return { start: x(0), ...(length !== undefined && length !== null && exact ? { end: x(length) } : {}) };
  };
  const playheads = useSmoothedPlayheads(
    () => props.playheads,
    () => ({ start: layout.reached().start, end: Infinity }),
  );
  reportBodyStart(() => {
    const range = shown();
    return range && range.start < 0 ? x(0) : undefined;
  });

  const itemPlaying = (instance: string) => {
    const parent = document.document.clips[props.clip];
    const clip = parent ? instanceClipId(parent, instance) : undefined;
    return clip !== undefined && process.selectors.playing(clip, [...outer(), instance]);
  };

  return (
    <div class="clip-thumb-timeline" classList={{ "clip-thumb-timeline-placed": placed() !== undefined }}>
      <div ref={ref} class="clip-thumb-timeline-lanes" style={{ "--lanes-spacing": `${spacing() ?? 0}px` }}>
        <Show when={spacing() !== undefined} fallback={<div class="thumb-frame-tint" />}>
          <Index each={lanes()}>
            {(lane) => (
              <LaneItems lane={lane} parentClip={props.clip} original={core.original} playing={itemPlaying} x={x} />
            )}
          </Index>
        </Show>
      </div>
      <div class="clip-thumb-timeline-axis">
        <Show when={spacing() !== undefined && shown()}>
          <ThumbBodyEdges edges={edges()} />
        </Show>
        <ClipThumbCursors cursors={playheads().map(x)} />
      </div>
    </div>
  );
}

// Keyed by instance and each reading its own item, so that moving an item neither makes its thumbnail anew
// nor runs again what shows the other items of its lane.
function LaneItems(props: {
  lane: Accessor<LaneRows>;
  parentClip: ClipId;
  original: (instance: InstanceId) => InstanceId;
  playing: (instance: InstanceId) => boolean;
  x: (beat: number) => number;
}) {
  const items = createLaneItems(props.lane);
  return (
    <div class="clip-thumb-timeline-lane" style={{ flex: `${props.lane().rows} 1 0` }}>
      <For each={items.ids()}>
        {(id) => {
          const item = items.item(id);
          return (
            <Show when={item()}>
              {(shown) => (
                <TimelineItem
                  parentClip={props.parentClip}
                  box={shown().box}
                  item={shown().placement}
                  original={props.original(id)}
                  playing={props.playing(id)}
                  x={props.x}
                />
              )}
            </Show>
          );
        }}
      </For>
    </div>
  );
}

function TimelineItem(props: {
  parentClip: ClipId;
  box: TimelineBox;
  item: { from: number; to: number; row: number; rows: number };
  original: string;
  playing: boolean;
  x: (beat: number) => number;
}) {
  const time = createTimePlacement(() => props.box.timed?.time);
  const width = () => props.item.to - props.item.from;
  const boxWidth = () => props.box.to - props.box.from;
  const cutBefore = () => Math.max(props.item.from - props.box.from, 0);
  return (
    <div
      class="clip-thumb-timeline-item"
      classList={{
        "clip-thumb-timeline-cut-start": props.item.from - props.box.from > cutTolerance,
        "clip-thumb-timeline-cut-end": props.box.to - props.item.to > cutTolerance,
        "clip-thumb-timeline-endless": props.box.timed?.placement.endless === true,
        "clip-thumb-timeline-untimed": props.box.timed === undefined,
      }}
      style={{
        "--row": props.item.row,
        "--rows": props.item.rows,
        left: `${props.x(props.item.from) * 100}%`,
        width: `${(props.x(props.item.to) - props.x(props.item.from)) * 100}%`,
      }}
    >
      <div
        class="clip-thumb-timeline-box"
        style={{
          left: `${((props.box.from - props.item.from) / width()) * 100}%`,
          width: `${(boxWidth() / width()) * 100}%`,
          "--item-cut": `${boxWidth() > 0 ? (cutBefore() / boxWidth()) * 100 : 0}%`,
        }}
      >
        <TimePlacementContext.Provider value={time}>
          <NestedThumb parentClip={props.parentClip} instance={props.original} playing={props.playing} />
        </TimePlacementContext.Provider>
        <ThumbUncertainArea
          class="clip-thumb-timeline-uncertain"
          stretches={props.box.timed?.placement.uncertain ?? []}
        />
      </div>
    </div>
  );
}
