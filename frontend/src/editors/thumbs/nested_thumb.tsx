// A child's thumbnail inside a container's thumbnail: its content where there is room, then only its frame,
// then only a coloured bar, by the height it is given.
import { createMemo, Match, Show, Switch, type Accessor } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import type { InstanceFilter } from "../../stores/process/selectors";
import { paletteColor } from "../../vocabulary/colors";
import { clipDisplayName } from "../../vocabulary/input_paths";
import { createElementSize } from "../audio/element_size";
import { ClipThumb } from "./clip_thumb";
import { InstancePathContext, useInstanceClip, useInstancePath } from "./instance_path";
import { MissingInstance } from "./missing_instance";
import { useThumbData } from "./use_thumb_data";
import { ThumbFrame } from "./thumb_frame";
import { barLabel, nestedStep } from "./thumb_model";
import "./nested_thumb.css";

export interface NestedThumbProps {
  parentClip: ClipId;
  instance: InstanceId;
  playing?: boolean | undefined;
  // The loop slots whose passes this thumbnail shows.
  slots?: Accessor<number[]>;
}

// The colour of an instance whose clip is gone.
export const missingClipColor = "#888";

export function NestedThumb(props: NestedThumbProps) {
  const outer = useInstancePath();
  const path = createMemo<InstanceFilter>(() => {
    const slots = props.slots;
    return [...outer(), slots ? { instance: props.instance, slots: slots() } : props.instance];
  });
  const found = useInstanceClip(
    () => props.parentClip,
    () => props.instance,
  );
  const data = useThumbData(() => found()?.clipId, path);
  const color = () => {
    const clip = found()?.clip;
    return clip ? paletteColor(clip.color).hex("rgb") : missingClipColor;
  };
  const name = () => {
    const clip = found()?.clip;
    return clip ? clipDisplayName(clip) : "";
  };
  const kind = () => found()?.clip.kind ?? "";
  const { ref, size } = createElementSize();
  const step = () => nestedStep(found() !== undefined, size().height, data() !== undefined);
  const label = () => barLabel(size().width, size().height);

  return (
    <div ref={ref} class="nested-thumb">
      <Switch>
        <Match when={step() === "missing"}>
          <MissingInstance />
        </Match>
        <Match when={step() === "content" && data()}>
          {(shown) => (
            <InstancePathContext.Provider value={path}>
              <ClipThumb name={name()} color={color()} playing={props.playing} data={shown()} />
            </InstancePathContext.Provider>
          )}
        </Match>
        <Match when={step() === "wash"}>
          <ThumbFrame name={name()} kind={kind()} color={color()} playing={props.playing}>
            <div class="thumb-frame-wash" />
          </ThumbFrame>
        </Match>
        <Match when={step() === "header"}>
          <ThumbFrame name={name()} kind={kind()} color={color()} playing={props.playing} />
        </Match>
        <Match when={step() === "bar"}>
          <div class="thumb-bar" style={{ "--thumb-color": color() }}>
            <Show when={props.playing === true && label() !== "none"}>
              <div class="thumb-bar-label" classList={{ "thumb-bar-label-thin": label() === "thin" }} />
            </Show>
          </div>
        </Match>
      </Switch>
    </div>
  );
}
