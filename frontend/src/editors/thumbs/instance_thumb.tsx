// An instance's thumbnail in an editor's lane, stage or item: the whole picture at any size, bordered; a
// double click opens the instance's clip in the window's editor.
import { createMemo, Match, Switch, useContext } from "solid-js";
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { OpenClipContext } from "../../stores/document/open_contexts";
import type { InstanceFilter } from "../../stores/process/selectors";
import { paletteColor } from "../../vocabulary/colors";
import { clipDisplayName } from "../../vocabulary/input_paths";
import { ClipThumb } from "./clip_thumb";
import { InstancePathContext, useInstanceClip, useInstancePath } from "./instance_path";
import { MissingInstance } from "./missing_instance";
import { useThumbData } from "./use_thumb_data";
import "./nested_thumb.css";

export interface InstanceThumbProps {
  clip: ClipId;
  instance: InstanceId;
  playing?: boolean | undefined;
  onClick?: (() => void) | undefined;
}

export function InstanceThumb(props: InstanceThumbProps) {
  const openClip = useContext(OpenClipContext);
  const outer = useInstancePath();
  const path = createMemo<InstanceFilter>(() => [...outer(), props.instance]);
  const found = useInstanceClip(
    () => props.clip,
    () => props.instance,
  );
  const data = useThumbData(() => found()?.clipId, path);
  const color = () => {
    const clip = found()?.clip;
    return clip ? paletteColor(clip.color).hex("rgb") : "#888";
  };

  const name = () => {
    const clip = found()?.clip;
    return clip ? clipDisplayName(clip) : "";
  };

  return (
    <div
      class="instance-thumb"
      onClick={() => props.onClick?.()}
      onDblClick={() => {
        const clip = found()?.clipId;
        if (clip !== undefined) openClip?.(clip);
      }}
    >
      <Switch>
        <Match when={!found()}>
          <MissingInstance />
        </Match>
        <Match when={!data()}>
          <div class="instance-thumb-fill" style={{ background: color() }} />
        </Match>
        <Match when={data()}>
          {(shown) => (
            <InstancePathContext.Provider value={path}>
              <ClipThumb
                name={name()}
                color={color()}
                border
                playing={props.playing}
                data={shown()}
              />
            </InstancePathContext.Provider>
          )}
        </Match>
      </Switch>
    </div>
  );
}
