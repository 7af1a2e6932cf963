// The editor of an audio clip's core: the whole file as waveforms under a seconds ruler, tinted where the
// clip plays, with flags that drag the four boundaries of its range, gliding playheads and badges for stream
// trouble. It keeps no document state: the boundaries are the audio clip model's, pending values included.
import { createMemo, For, Show } from "solid-js";
import { MutationFailed } from "../../backend/client";
import type { ClipId } from "../../backend/protocol/values";
import { useClip } from "../../modulation/use_clip";
import { useAudioClip } from "../../stores/document/audio_clip";
import { useProcess } from "../../stores/process/process_context";
import { PlaybackCursor } from "../common/playback_cursor";
import { playheadClamp } from "../common/playhead_smoother_model";
import { type DragReport, DragPhase } from "../common/pointer_drag";
import { RangeBoundaryFlag } from "../common/range_boundary_flag";
import { RangeLane } from "../common/range_lane";
import { useSmoothedPlayheads } from "../common/smoothed_playheads";
import {
  type AudioBoundary,
  audioColorRegions,
  type AudioPoints,
  audioTints,
  type BoundaryFlag,
  boundaryFlags,
  draggedFrame,
  frameToX,
  laneHeight,
  sideInset,
} from "./audio_model";
import { createElementSize } from "./element_size";
import { useStreamHealthBadges } from "./stream_health_badges";
import { TimeGrid } from "./time_grid";
import { WaveformStack } from "./waveform_stack";
import "./audio.css";

export interface AudioProps {
  clip: ClipId;
}

export function Audio(props: AudioProps) {
  // The models below belong to one clip, so another clip gets an editor of its own.
  return (
    <Show when={props.clip} keyed>
      {(clip) => <AudioEditor clip={clip} />}
    </Show>
  );
}

function AudioEditor(props: { clip: ClipId }) {
  const clip = props.clip;
  const model = useAudioClip(clip);
  const selectors = model.selectors;
  const clipAccess = useClip(clip);
  const process = useProcess();
  const badges = useStreamHealthBadges(clip);
  const { ref, size } = createElementSize();

  const frames = () => selectors.frames() ?? 0;
  const points = (): AudioPoints => ({
    headStart: selectors.headStart() ?? 0,
    bodyStart: selectors.bodyStart() ?? 0,
    tailStart: selectors.tailStart() ?? 0,
    tailEnd: selectors.tailEnd() ?? 0,
  });
  const x = (frame: number) => frameToX(frame, frames(), size().width);

  const tints = createMemo(() => audioTints(clipAccess.clip()?.color));
  const regions = createMemo(() => audioColorRegions(points(), frames(), tints()));
  const waveform = createMemo(() => {
    const asset = selectors.asset();
    const content = selectors.contentHash();
    const channels = selectors.channels();
    return asset !== undefined && content !== undefined && channels !== undefined
      ? { asset, content, channels }
      : undefined;
  });

  const playheads = useSmoothedPlayheads(
    () => process.selectors.audioPlayheads(clip),
    () => playheadClamp(selectors.headStart(), selectors.tailEnd()),
  );

  const setters: Record<AudioBoundary, (value: number, phase: "move" | "commit") => Promise<void>> = {
    headStart: model.actions.setHeadStart,
    bodyStart: model.actions.setBodyStart,
    tailStart: model.actions.setTailStart,
    tailEnd: model.actions.setTailEnd,
  };

  // The frame under the pointer follows from where the flag stood at the press, clamped to the neighbours as
  // they stand now. A cancelled pointer ends like a release, so what the user saw is kept.
  function dragFlag(flag: BoundaryFlag): (report: DragReport) => void {
    let startFrame = 0;
    return (report) => {
      if (report.phase === DragPhase.Start) {
        startFrame = points()[flag.boundary];
        return;
      }
      const frame = draggedFrame(flag, startFrame, report.deltaX, points(), frames(), size().width);
      const phase = report.phase === DragPhase.End ? "commit" : "move";
      setters[flag.boundary](frame, phase).catch((error: unknown) => {
        // A refusal drops the pending value, so the flag returns to the stored boundary; nothing else to do.
        if (!(error instanceof MutationFailed)) console.error("Could not move the audio clip's boundary", error);
      });
    };
  }

  const areaWidth = () => Math.max(0, size().width - 2 * sideInset);
  const bottom = (raise: number) => size().height - raise;

  return (
    <div class="audio">
      <Show when={selectors.frames() !== undefined}>
        <div ref={ref} class="audio-container">
          <Show when={badges().length > 0}>
            <div class="audio-stream-badges">
              {/* The table's entries keep their identity, so a badge is not made again on every tick. */}
              <For each={badges().map((badge) => badge.condition)}>
                {(condition) => (
                  <span class={`audio-stream-badge audio-stream-badge-${condition.condition}`}>{condition.label}</span>
                )}
              </For>
            </div>
          </Show>
          <div class="audio-time-grid">
            <Show when={selectors.durationInSecs() !== undefined}>
              <TimeGrid position={0} duration={selectors.durationInSecs() ?? 0} />
            </Show>
          </div>
          <div class="audio-waveform-area">
            <Show when={waveform()}>
              {(source) => (
                <WaveformStack
                  asset={source().asset}
                  content={source().content}
                  channels={source().channels}
                  range={{ start: 0, duration: frames() }}
                  colorRegions={regions()}
                />
              )}
            </Show>
          </div>
          <div class="audio-markers">
            <RangeLane
              left={sideInset}
              top={bottom(3 * laneHeight)}
              width={areaWidth()}
              height={laneHeight}
              activeStart={x(points().bodyStart)}
              activeEnd={x(points().tailStart)}
            />
            <RangeLane
              left={sideInset}
              top={bottom(2 * laneHeight)}
              width={areaWidth()}
              height={laneHeight}
              activeStart={x(points().headStart)}
              activeEnd={x(points().tailEnd)}
            />
            <For each={boundaryFlags}>
              {(flag) => {
                // Made once: the receiver remembers its drag's start frame between reports.
                const onDrag = dragFlag(flag);
                return (
                  <RangeBoundaryFlag
                    x={x(points()[flag.boundary])}
                    side={flag.side}
                    glyph={flag.glyph}
                    lineTop={0}
                    top={bottom(flag.raise)}
                    height={laneHeight}
                    onDrag={onDrag}
                  />
                );
              }}
            </For>
          </div>
          <div class="audio-cursors">
            <PlaybackCursor cursors={playheads().map(x)} head />
          </div>
        </div>
      </Show>
    </div>
  );
}
