// The editor of a loop clip's core: the one child it repeats, large in a frame, which a drop, the add button
// or the thumbnail's menu puts in or replaces, and the passes now playing.
import { Show } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { StippledAddButton } from "../../controls/stippled_add_button";
import { StippledAddHint } from "../../project/explorer/content_hint";
import { useDocument } from "../../stores/document/document_context";
import { useProcess } from "../../stores/process/process_context";
import { useChildTimings } from "../layout/clip_time_layout";
import { createTimePlacement, TimePlacementContext } from "../layout/time_placement";
import { useLoopCore } from "../models/loop_core";
import { InstanceThumb } from "../thumbs/instance_thumb";
import { LoopIterations } from "../thumbs/loop_iterations";
import { type AddWhat, useAddToContainer } from "./add_to_container";
import { openClipPicker } from "./clip_picker";
import { useContainerDrop } from "./container_drop";
import "./loop_core.css";

export interface LoopCoreProps {
  clip: ClipId;
  selected: boolean;
  onSelectionChange: (selected: boolean) => void;
}

export const loopHoldsOneText = "A loop holds one clip";

export function LoopCore(props: LoopCoreProps) {
  const document = useDocument();
  const process = useProcess();
  const core = useLoopCore(props.clip);
  const addToContainer = useAddToContainer(props.clip);
  const childTiming = useChildTimings(props.clip);
  const child = () => core.loop()?.child ?? undefined;
  const time = createTimePlacement(() => {
    const instance = child();
    return instance === undefined ? undefined : childTiming(instance);
  });
  const runs = () => process.selectors.loopRuns(props.clip);

  const replace = (what: AddWhat) =>
    addToContainer(
      what,
      () => "Replace Loop Content",
      (builder, clip, k) => {
        if (k > 0) throw new Error(loopHoldsOneText);
        return builder.loopReplaceChild(props.clip, clip);
      },
    );
  const drop = useContainerDrop(props.clip, true, replace);
  const openPicker = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    openClipPicker(event, { document: document.document, into: props.clip, holdsOne: true, add: replace });
  };

  return (
    <div class="loop-core" onClick={() => props.onSelectionChange(false)}>
      <div class="loop-core-frame">
        <div
          ref={drop.ref}
          class="loop-core-thumb"
          classList={{
            "loop-core-thumb-selected": props.selected && child() !== undefined,
            "loop-core-thumb-empty": child() === undefined,
            "loop-core-thumb-receiving": drop.receiving(),
          }}
          onClick={(event) => {
            event.stopPropagation();
            if (child() !== undefined) props.onSelectionChange(true);
          }}
          onContextMenu={openPicker}
        >
          <Show
            when={child()}
            fallback={
              <StippledAddButton
                class="loop-core-add"
                aria-label="Add loop child clip"
                hint={<StippledAddHint>Add a clip to repeat</StippledAddHint>}
                onClick={openPicker}
              />
            }
          >
            {(instance) => (
              <TimePlacementContext.Provider value={time}>
                <InstanceThumb clip={props.clip} instance={instance()} playing={runs().length > 0} />
              </TimePlacementContext.Provider>
            )}
          </Show>
        </div>
        <div class="loop-core-iterations">
          <LoopIterations class="loop-core-iterations-label" runs={runs()} />
        </div>
      </div>
    </div>
  );
}
