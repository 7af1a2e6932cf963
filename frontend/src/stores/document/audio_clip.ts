// The model of one audio clip for its views: the four points of its range and its load mode, each showing a
// dragged or committed value before the document holds it, and their edits.
import { onCleanup } from "solid-js";
import type { AssetId, ClipId, LoadMode } from "../../backend/protocol/values";
import { isRecord } from "../../platform/narrow";
import { useDocument } from "./document_context";
import type { Clip } from "./model";

// The core of an audio clip as the back end sends it. Frame positions in the asset: `range` runs from the
// head start to the tail end, `body` from the body start to the tail start. `shape` and `content_hash` are
// null when the asset registry holds no such asset.
export interface AudioCore {
  asset: AssetId;
  range: { start: number; end: number };
  body: { start: number; end: number };
  shape: { rate: number; channels: "mono" | "stereo"; frames: number } | null;
  content_hash: string | null;
  load: LoadMode;
}

export type AudioPoint = "head_start" | "body_start" | "tail_start" | "tail_end";
export type AudioEditPhase = "move" | "commit" | "cancel";

const pointActions = {
  head_start: "audio_set_head_start",
  body_start: "audio_set_body_start",
  tail_start: "audio_set_tail_start",
  tail_end: "audio_set_tail_end",
} as const;

function hasRange(value: unknown): value is { start: number; end: number } {
  return isRecord(value) && typeof value["start"] === "number" && typeof value["end"] === "number";
}

// The clip's core when the clip is an audio clip whose core reads as one.
export function audioCoreOf(clip: Clip | undefined): AudioCore | undefined {
  if (clip?.kind !== "audio") return undefined;
  const core = clip.core;
  if (!isRecord(core) || !hasRange(core["range"]) || !hasRange(core["body"])) return undefined;
  return core as unknown as AudioCore;
}

function pointOf(core: AudioCore, point: AudioPoint): number {
  switch (point) {
    case "head_start":
      return core.range.start;
    case "body_start":
      return core.body.start;
    case "tail_start":
      return core.body.end;
    case "tail_end":
      return core.range.end;
  }
}

export function audioEditKey(clip: ClipId, field: AudioPoint | "load"): string {
  return `audio/${clip}/${field}`;
}

export function useAudioClip(clip: ClipId) {
  const document = useDocument();
  const pending = document.pendingEdits;
  const audio = () => audioCoreOf(document.document.clips[clip]);
  // This model's current hold of each point.
  const holds = new Map<AudioPoint, () => void>();
  onCleanup(() => {
    for (const release of holds.values()) release();
    holds.clear();
  });

  const rate = () => audio()?.shape?.rate;
  const frames = () => audio()?.shape?.frames;
  function point(which: AudioPoint): number | undefined {
    const core = audio();
    if (!core) return undefined;
    return pending.value<number>(audioEditKey(clip, which)) ?? pointOf(core, which);
  }
  function inSeconds(frame: number | undefined): number | undefined {
    const perSecond = rate();
    return frame === undefined || perSecond === undefined ? undefined : frame / perSecond;
  }

  function setter(which: AudioPoint) {
    return (value: number, phase: AudioEditPhase): Promise<void> => {
      const key = audioEditKey(clip, which);
      // A new hold or a commit replaces the held value itself; an older release is then a no-op.
      holds.delete(which);
      switch (phase) {
        case "move":
          holds.set(which, pending.hold(key, value));
          return Promise.resolve();
        case "commit":
          return pending.commit([[key, value]], { action: pointActions[which], clip, sample: value });
        case "cancel":
          pending.drop(key);
          return Promise.resolve();
      }
    };
  }

  const selectors = {
    asset: () => audio()?.asset,
    contentHash: () => audio()?.content_hash ?? undefined,
    rate,
    channels: () => {
      const shape = audio()?.shape;
      return shape ? (shape.channels === "mono" ? 1 : 2) : undefined;
    },
    frames,
    headStart: () => point("head_start"),
    bodyStart: () => point("body_start"),
    tailStart: () => point("tail_start"),
    tailEnd: () => point("tail_end"),
    durationInSecs: () => inSeconds(frames()),
    headStartInSecs: () => inSeconds(point("head_start")),
    bodyStartInSecs: () => inSeconds(point("body_start")),
    tailStartInSecs: () => inSeconds(point("tail_start")),
    tailEndInSecs: () => inSeconds(point("tail_end")),
    load: (): LoadMode | undefined => {
      const core = audio();
      return core && (pending.value<LoadMode>(audioEditKey(clip, "load")) ?? core.load);
    },
  };

  const actions = {
    setHeadStart: setter("head_start"),
    setBodyStart: setter("body_start"),
    setTailStart: setter("tail_start"),
    setTailEnd: setter("tail_end"),
    setLoadMode: (load: LoadMode) =>
      pending.commit([[audioEditKey(clip, "load"), load]], { action: "audio_set_load_mode", clip, load }),
  };

  return { audio, selectors, actions };
}
