// A clip's thumbnail: its frame with the content of its core kind.
import chroma from "chroma-js";
import { Match, Switch } from "solid-js";
import { ClipThumbAudio } from "./clip_thumb_audio";
import { ClipThumbLanes } from "./clip_thumb_lanes";
import { ClipThumbLoop } from "./clip_thumb_loop";
import { ClipThumbNotes } from "./clip_thumb_notes";
import { ClipThumbSequence } from "./clip_thumb_sequence";
import { ClipThumbTimeline } from "./clip_thumb_timeline";
import type { ThumbData } from "./thumb_data";
import { ThumbFrame } from "./thumb_frame";

export interface ClipThumbProps {
  name: string;
  color: string;
  border?: boolean | undefined;
  playing?: boolean | undefined;
  data: ThumbData;
}

// The content's shades are derived from the colour, so a translucent colour would tint them twice.
export function opaqueHex(color: string): string {
  return chroma.valid(color) ? chroma(color).alpha(1).hex("rgb") : "#888888";
}

export function ClipThumb(props: ClipThumbProps) {
  const color = () => opaqueHex(props.color);
  return (
    <Switch
      fallback={
        <ThumbFrame
          name={props.name}
          kind={props.data.type}
          color={color()}
          border={props.border}
          playing={props.playing}
        />
      }
    >
      <Match when={props.data.type === "audio" && props.data}>
        {(data) => (
          <ThumbFrame name={props.name} kind="audio" color={color()} border={props.border} playing={props.playing}>
            <ClipThumbAudio clip={data().clip} color={color()} playheads={data().playheads} />
          </ThumbFrame>
        )}
      </Match>
      <Match when={props.data.type === "notes" && props.data}>
        {(data) => (
          <ThumbFrame name={props.name} kind="notes" color={color()} border={props.border} playing={props.playing}>
            <ClipThumbNotes clip={data().clip} color={color()} playheads={data().playheads} />
          </ThumbFrame>
        )}
      </Match>
      <Match when={props.data.type === "timeline" && props.data}>
        {(data) => (
          <ThumbFrame name={props.name} kind="timeline" color={color()} border={props.border} playing={props.playing}>
            <ClipThumbTimeline clip={data().clip} playheads={data().playheads} />
          </ThumbFrame>
        )}
      </Match>
      <Match when={props.data.type === "sequence" && props.data}>
        {(data) => (
          <ThumbFrame name={props.name} kind="sequence" color={color()} border={props.border} playing={props.playing}>
            <ClipThumbSequence parentClip={data().parentClip} stages={data().stages} actives={data().actives} />
          </ThumbFrame>
        )}
      </Match>
      <Match when={props.data.type === "loop" && props.data}>
        {(data) => (
          <ThumbFrame name={props.name} kind="loop" color={color()} border={props.border} playing={props.playing}>
            <ClipThumbLoop
              parentClip={data().parentClip}
              childClip={data().childClip}
              childInstance={data().childInstance}
              runs={data().runs}
            />
          </ThumbFrame>
        )}
      </Match>
      <Match when={props.data.type === "stack" && props.data}>
        {(data) => (
          <ThumbFrame name={props.name} kind="stack" color={color()} border={props.border} playing={props.playing}>
            <ClipThumbLanes parentClip={data().parentClip} instances={data().layers} actives={data().actives} />
          </ThumbFrame>
        )}
      </Match>
      <Match when={props.data.type === "choice" && props.data}>
        {(data) => (
          <ThumbFrame name={props.name} kind="choice" color={color()} border={props.border} playing={props.playing}>
            <ClipThumbLanes parentClip={data().parentClip} instances={data().options} actives={data().actives} />
          </ThumbFrame>
        )}
      </Match>
    </Switch>
  );
}
