// An audio clip's thumbnail content: the waveform of its stored range with head, body and tail shaded, lines
// where the body starts and the tail starts, and the playheads.
import { createMemo, For, Show } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import { useAudioClip } from "../../stores/document/audio_clip";
import type { KeyedPlayhead } from "../../stores/process/selectors";
import { thumbColors } from "../../vocabulary/colors";
import { WaveformStack } from "../audio/waveform_stack";
import { playheadClamp } from "../common/playhead_smoother_model";
import { useSmoothedPlayheads } from "../common/smoothed_playheads";
import { reportBodyStart } from "./body_start";
import { ClipThumbCursors } from "./clip_thumb_cursors";
import { audioThumbRegions, placeOn, type AudioThumbPoints } from "./thumb_model";
import "./clip_thumb_leaves.css";

export interface ClipThumbAudioProps {
  clip: ClipId;
  color: string;
  playheads: KeyedPlayhead[];
}

export function ClipThumbAudio(props: ClipThumbAudioProps) {
  const selectors = useAudioClip(props.clip).selectors;
  const colors = createMemo(() => thumbColors(props.color));
  // Unknown boundaries count as frame 0.
  const points = (): AudioThumbPoints => ({
    headStart: selectors.headStart() ?? 0,
    bodyStart: selectors.bodyStart() ?? 0,
    tailStart: selectors.tailStart() ?? 0,
    tailEnd: selectors.tailEnd() ?? 0,
  });
  const shown = () => ({ start: points().headStart, end: points().tailEnd });
  const length = () => shown().end - shown().start;
  const place = (frame: number) => placeOn(frame, shown().start, length());
  const regions = createMemo(() => audioThumbRegions(points(), shown(), colors()));
  const source = createMemo(() => {
    const asset = selectors.asset();
    const content = selectors.contentHash();
    const channels = selectors.channels();
    return asset !== undefined && content !== undefined && channels !== undefined
      ? { asset, content, channels }
      : undefined;
  });
  const playheads = useSmoothedPlayheads(
    () => props.playheads,
    () => playheadClamp(selectors.headStart(), selectors.tailEnd()),
  );

  reportBodyStart(() => place(points().bodyStart));

  const borders = () => {
    const at = points();
    const lines: number[] = [];
    if (at.bodyStart > at.headStart) lines.push(at.bodyStart);
    if (at.tailStart < at.tailEnd) lines.push(at.tailStart);
    return lines.flatMap((frame) => {
      const x = place(frame);
      return x === undefined ? [] : [x];
    });
  };

  return (
    <div class="clip-thumb-audio" style={{ "--thumb-boundary-color": colors().boundary }}>
      <div class="clip-thumb-audio-waveform">
        <Show when={source()}>
          {(shownSource) => (
            <WaveformStack
              asset={shownSource().asset}
              content={shownSource().content}
              channels={shownSource().channels}
              range={{ start: shown().start, duration: Math.max(length(), 0) }}
              normalize
              colorRegions={regions()}
            />
          )}
        </Show>
      </div>
      <For each={borders()}>{(x) => <div class="clip-thumb-audio-border" style={{ left: `${x * 100}%` }} />}</For>
      <ClipThumbCursors
        cursors={playheads().flatMap((frame) => {
          const x = place(frame);
          return x === undefined ? [] : [x];
        })}
      />
    </div>
  );
}
