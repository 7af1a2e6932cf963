// A notes clip's thumbnail content: its notes as small bars over the body, with lines where the body and
// the tail start, and the playheads.
import { createMemo, For, Show } from "solid-js";
import type { ClipId } from "../../backend/protocol/values";
import type { KeyedPlayhead } from "../../stores/process/selectors";
import { thumbColors } from "../../vocabulary/colors";
import { playheadClamp } from "../common/playhead_smoother_model";
import { useSmoothedPlayheads } from "../common/smoothed_playheads";
import { useNotesCore } from "../models/notes_core";
import { reportBodyStart } from "./body_start";
import { ClipThumbCursors } from "./clip_thumb_cursors";
import { beatSpan, noteBox, pitchWindow } from "./thumb_model";
import "./clip_thumb_leaves.css";

export interface ClipThumbNotesProps {
  clip: ClipId;
  color: string;
  playheads: KeyedPlayhead[];
}

export function ClipThumbNotes(props: ClipThumbNotesProps) {
  const core = useNotesCore(props.clip).selectors;
  const colors = createMemo(() => thumbColors(props.color));
  const headStart = () => core.headStart();
  const bodyStart = () => core.bodyStart();
  const tailStart = () => core.tailStart() ?? core.tailEnd() ?? headStart();
  const tailEnd = () => core.tailEnd() ?? headStart();
  const span = () => beatSpan(headStart(), tailEnd());
  const x = (beat: number) => (beat - headStart()) / span();
  const window = createMemo(() => pitchWindow(core.notes().map((note) => note.pitch)));
  const playheads = useSmoothedPlayheads(
    () => props.playheads,
    () => playheadClamp(headStart(), tailEnd()),
  );

  reportBodyStart(() => (bodyStart() > headStart() ? x(bodyStart()) : undefined));

  const borders = () => {
    const lines: number[] = [];
    if (bodyStart() > headStart()) lines.push(x(bodyStart()));
    if (tailStart() < tailEnd()) lines.push(x(tailStart()));
    return lines;
  };

  return (
    <div
      class="clip-thumb-notes"
      style={{
        background: colors().edgeBackground,
        "--thumb-boundary-color": colors().boundary,
        "--thumb-note-color": colors().bodyWaveform,
      }}
    >
      <Show when={tailStart() > bodyStart()}>
        <div
          class="clip-thumb-notes-body"
          style={{
            background: colors().bodyBackground,
            left: `${x(bodyStart()) * 100}%`,
            width: `${((tailStart() - bodyStart()) / span()) * 100}%`,
          }}
        />
      </Show>
      <For each={borders()}>
        {(line) => <div class="clip-thumb-notes-border" style={{ left: `${line * 100}%` }} />}
      </For>
      <For each={core.notes()}>
        {(note) => {
          const box = () => {
            const placed = { start: note.start_beats, length: note.length_beats, pitch: note.pitch };
            return noteBox(placed, headStart(), span(), window());
          };
          return (
            <div
              class="clip-thumb-notes-note"
              style={{
                left: `${box().left}%`,
                width: `${box().width}%`,
                top: `${box().top}%`,
                height: `${box().height}%`,
              }}
            />
          );
        }}
      </For>
      <ClipThumbCursors cursors={playheads().map(x)} />
    </div>
  );
}
