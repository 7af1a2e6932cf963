// The editor of a stack clip's core: its layers as lanes on the stack's time axis, each headed by the switch
// that turns it on and off, which a boolean source may drive.
import { createMemo } from "solid-js";
import type { ClipId, InputPath, InstanceId } from "../../backend/protocol/values";
import { createCardPublisher } from "../../controls/marks/card_contexts";
import { ModulationTargetable } from "../../controls/marks/modulation_targetable";
import { Toggle } from "../../controls/toggle";
import { switchValue } from "../../modulation/control_value";
import { useMappingTarget } from "../../modulation/mapping";
import { useClip } from "../../modulation/use_clip";
import { type StackLayer, useStack } from "../../modulation/use_stack";
import { useDocument } from "../../stores/document/document_context";
import { useProcess } from "../../stores/process/process_context";
import { paletteColorCss } from "../../vocabulary/colors";
import { instanceClip } from "../../vocabulary/input_paths";
import { sameElements } from "../common/same_elements";
import { useLaneLayout } from "../layout/clip_time_layout";
import { InstanceLane } from "../thumbs/instance_lane";
import { lanesRoot } from "./lanes";
import { stackKind } from "./member_kinds";
import { MemberList, withinControl, type MemberView } from "./member_list";
import "./lanes.css";
import "./stack.css";

export interface StackProps {
  clip: ClipId;
  selected: InstanceId | undefined;
  onLayerSelect: (instance: InstanceId | undefined) => void;
}

function LayerTab(props: { clip: ClipId; layer: StackLayer | undefined; member: MemberView }) {
  const document = useDocument();
  const clip = useClip(props.clip);
  const stack = useStack(props.clip);
  const mapping = useMappingTarget(props.clip);
  const card = createCardPublisher();
  const target = (): InputPath | undefined => {
    const input = props.layer?.enabled_input;
    return typeof input === "string" ? { type: "core_input", input } : undefined;
  };
  const color = () => {
    const found = clip.clip();
    const played = found && instanceClip(found, props.member.instance, document.document);
    return paletteColorCss(played?.color);
  };
  const driver = () => {
    const path = target();
    return path && clip.selectors.driver(path);
  };

  return (
    <div
      class="stack-layer-tab"
      onClick={(event) => {
        if (!withinControl(event)) props.member.select();
      }}
    >
      <ModulationTargetable
        card={card}
        class="stack-layer-targetable"
        markClass="stack-layer-mod-mark"
        terms={() => {
          const path = target();
          return path ? clip.selectors.modulationTerms(path) : [];
        }}
        modulatedBy={target() ? clip.selectors.modulatedBy(target()!) : { sources: [] }}
        mapping={target() !== undefined && mapping.pending()}
        mappingDisabledReason={target() ? mapping.refusal(target()!, "bool") : undefined}
        onMap={() => {
          const path = target();
          if (path) void mapping.map(path, "bool");
        }}
      >
        <Toggle
          class="stack-layer-toggle"
          color={color()}
          value={switchValue(driver(), stack.isLayerEnabled(props.member.instance))}
          onChange={(event) =>
            stack.setLayerEnabled(props.member.instance, (event.currentTarget as HTMLInputElement).checked)
          }
        />
      </ModulationTargetable>
    </div>
  );
}

export function Stack(props: StackProps) {
  const stack = useStack(props.clip);
  const process = useProcess();
  const layers = () => stack.stack()?.layers ?? [];
  const instances = createMemo(() => layers().map((layer) => layer.instance), undefined, { equals: sameElements });
  const layout = useLaneLayout(props.clip, instances, undefined);
  // A layer plays when it plays in any running voice.
  const playing = (index: number) =>
    process.selectors.stackLayersPlaying(props.clip).some((voice) => voice[index] === true);
  const root = () => lanesRoot(layout().bodyStart);

  return (
    <MemberList
      kind={stackKind}
      clip={props.clip}
      members={instances()}
      selected={props.selected}
      onSelect={props.onLayerSelect}
      rootClasses={root().classes}
      rootStyle={root().style}
    >
      {(member) => (
        <>
          <LayerTab clip={props.clip} layer={layers()[member.index()]} member={member} />
          <InstanceLane
            clip={props.clip}
            instance={member.instance}
            lane={layout().lanes[member.index()]}
            untimed={{ because: layout().untimed(member.index()) }}
            playing={playing(member.index())}
            disabled={!stack.isLayerEnabled(member.instance)}
            onClick={() => member.select()}
          />
        </>
      )}
    </MemberList>
  );
}
