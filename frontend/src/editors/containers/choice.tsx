// The editor of a choice clip's core: its options as lanes on the choice's time axis, each headed by its
// index.
import { createMemo } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { useProcess } from "../../stores/process/process_context";
import { sameElements } from "../common/same_elements";
import { useLaneLayout } from "../layout/clip_time_layout";
import { useChoiceCore } from "../models/choice_core";
import { InstanceLane } from "../thumbs/instance_lane";
import { lanesRoot } from "./lanes";
import { choiceKind } from "./member_kinds";
import { MemberList } from "./member_list";
import "./lanes.css";
import "./choice.css";

export interface ChoiceProps {
  clip: ClipId;
  selected: InstanceId | undefined;
  onSelectionChange: (instance: InstanceId | undefined) => void;
}

export function Choice(props: ChoiceProps) {
  const core = useChoiceCore(props.clip);
  const process = useProcess();
  const options = createMemo(() => core.choice()?.options.map((option) => option.instance) ?? [], undefined, {
    equals: sameElements,
  });
  const layout = useLaneLayout(props.clip, options, undefined);
  const playing = () => process.selectors.choiceOptions(props.clip);
  const root = () => lanesRoot(layout().bodyStart);

  return (
    <MemberList
      kind={choiceKind}
      clip={props.clip}
      members={options()}
      selected={props.selected}
      onSelect={props.onSelectionChange}
      rootClasses={root().classes}
      rootStyle={root().style}
    >
      {(member) => (
        <>
          <div class="choice-option-header" onClick={() => member.select()}>
            {member.index()}
          </div>
          <InstanceLane
            clip={props.clip}
            instance={member.instance}
            lane={layout().lanes[member.index()]}
            untimed={{ because: layout().untimed(member.index()) }}
            playing={playing().includes(member.index())}
            onClick={() => member.select()}
          />
        </>
      )}
    </MemberList>
  );
}
