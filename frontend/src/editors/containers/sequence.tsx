// The editor of a sequence clip's core: its stages in playing order, placed end to end on the sequence's
// time axis when every stage is timed, otherwise as boxes of one size.
import { createMemo, Show, type JSX } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { useProcess } from "../../stores/process/process_context";
import { sameElements } from "../common/same_elements";
import { useChildTimings, useStageLayout } from "../layout/clip_time_layout";
import type { StagePlacement, TimePlacement } from "../layout/layouts";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { useSequenceCore } from "../models/sequence_core";
import { slotCuts } from "../thumbs/clip_thumb_sequence";
import { InstanceThumb } from "../thumbs/instance_thumb";
import { LaneUncertain } from "../thumbs/lane_uncertain";
import { UnknownLength } from "../thumbs/unknown_length";
import { sequenceKind } from "./member_kinds";
import { MemberList, type MemberView } from "./member_list";
import "./sequence.css";

export interface SequenceProps {
  clip: ClipId;
  selected: InstanceId | undefined;
  onStageSelect: (instance: InstanceId | undefined) => void;
}

// Where a stage stands on the track: its slot, less a pixel on each side cut off by a neighbour.
export function stageItemStyle(stage: StagePlacement): JSX.CSSProperties {
  const { cutStart, cutEnd } = slotCuts(stage);
  const cuts = Number(cutStart) + Number(cutEnd);
  return {
    left: `calc(var(--sequence-track-width) * ${stage.slot.left} + ${cutStart ? 1 : 0}px)`,
    width: `calc(var(--sequence-track-width) * ${stage.slot.width} - ${cuts}px)`,
  };
}

function TimedStage(props: { clip: ClipId; stage: StagePlacement; member: MemberView; playing: boolean }) {
  const time = createTimePlacement(() => props.stage.time);
  const cuts = () => slotCuts(props.stage);
  const placement = () => props.stage.placement;
  const slot = () => props.stage.slot;
  return (
    <div
      class="sequence-stage-slot"
      style={{ left: cuts().cutStart ? "-1px" : "0", right: cuts().cutEnd ? "-1px" : "0" }}
    >
      <div
        class="sequence-stage-box"
        classList={{ "sequence-stage-endless": placement().endless }}
        style={{
          left: `${((placement().left - slot().left) / slot().width) * 100}%`,
          width: `${(placement().width / slot().width) * 100}%`,
          "--item-cut": `${cuts().itemCut}%`,
        }}
      >
        <TimePlacementContext.Provider value={time}>
          <InstanceThumb
            clip={props.clip}
            instance={props.member.instance}
            playing={props.playing}
            onClick={() => props.member.select()}
          />
        </TimePlacementContext.Provider>
        <LaneUncertain class="sequence-stage-uncertain" stretches={placement().uncertain} />
      </div>
    </div>
  );
}

// Without a track: a timed stage in its own timing, an untimed one dimmed and marked.
function BoxedStage(props: {
  clip: ClipId;
  member: MemberView;
  playing: boolean;
  time: TimePlacement | undefined;
  untimed: { because: unknown } | undefined;
}) {
  const time = createTimePlacement(() => props.time);
  const thumb = () => (
    <TimePlacementContext.Provider value={time}>
      <InstanceThumb
        clip={props.clip}
        instance={props.member.instance}
        playing={props.playing}
        onClick={() => props.member.select()}
      />
    </TimePlacementContext.Provider>
  );
  return (
    <Show when={props.untimed} fallback={thumb()}>
      {(untimed) => (
        <div class="sequence-stage-untimed">
          {thumb()}
          <UnknownLength class="sequence-stage-unknown" because={untimed().because} />
        </div>
      )}
    </Show>
  );
}

export function Sequence(props: SequenceProps) {
  const core = useSequenceCore(props.clip);
  const process = useProcess();
  const stages = createMemo(() => core.sequence()?.stages ?? [], undefined, { equals: sameElements });
  const layout = useStageLayout(props.clip, stages, undefined);
  const childTiming = useChildTimings(props.clip);
  // An empty sequence has nothing to lay out: it keeps the boxed form with its add button.
  const placed = () => (stages().length > 0 ? layout().stages : undefined);
  const playing = () => process.selectors.sequenceStages(props.clip);

  return (
    <MemberList
      kind={sequenceKind}
      clip={props.clip}
      members={stages()}
      selected={props.selected}
      onSelect={props.onStageSelect}
      rootClasses={{ "sequence-timed": placed() !== undefined }}
      memberClasses={(index) => {
        const stage = placed()?.[index];
        const cuts = stage && slotCuts(stage);
        return {
          "sequence-option-cut-start": cuts?.cutStart === true,
          "sequence-option-cut-end": cuts?.cutEnd === true,
        };
      }}
      memberStyle={(index) => {
        const stage = placed()?.[index];
        return stage && stageItemStyle(stage);
      }}
      addItemClass="sequence-add-item"
    >
      {(member) => (
        <Show
          when={placed()?.[member.index()]}
          fallback={
            <BoxedStage
              clip={props.clip}
              member={member}
              playing={playing().includes(member.index())}
              time={childTiming(member.instance)}
              untimed={
                layout().timed(member.index()) ? undefined : { because: layout().untimed(member.index()) }
              }
            />
          }
        >
          {(stage) => (
            <TimedStage
              clip={props.clip}
              stage={stage()}
              member={member}
              playing={playing().includes(member.index())}
            />
          )}
        </Show>
      )}
    </MemberList>
  );
}
