// What a project window has selected and what follows from it: the mixer selection as the mixer and the
// inspector see it, and the one thing the inspector shows. Pure: reads the document model only.
import type {
  ChannelId,
  ClipId,
  ClipTreeEntry,
  InputPath,
  InstanceId,
  Source,
  StepId,
} from "../backend/protocol/values";
import { isRecord } from "../platform/narrow";
import type { Clip } from "../stores/document/model";
import type { DiagnosticLocation } from "../vocabulary/diagnostic_messages";

export type ClipMode = "editor" | "mixer";

// The core editor's selection; sets are never empty.
export type EditorSelection =
  | { type: "choice_option" | "sequence_stage" | "stack_layer"; instance: InstanceId }
  | { type: "loop_child" }
  | { type: "notes"; ids: ReadonlySet<string> }
  | { type: "timeline_items"; ids: ReadonlySet<InstanceId> };

export type MixerSelection =
  | { type: "channel"; id: ChannelId }
  | { type: "effect"; channelId: ChannelId; step: StepId };

export type ExplorerSelection = { type: "entries"; entries: ClipTreeEntry[] } | { type: "project" };

export type InspectorSelection =
  | { type: "project" }
  | { type: "clip"; id: ClipId }
  | { type: "source"; clipId: ClipId; source: Source }
  | { type: "sequence_stage" | "stack_layer" | "choice_option" | "timeline_item"; clipId: ClipId; instance: InstanceId }
  | { type: "loop_child"; clipId: ClipId }
  | { type: "channel"; clipId: ClipId; channelId: ChannelId }
  | { type: "effect"; clipId: ClipId; channelId: ChannelId; step: StepId };

// A new object on every request, so that asking for the same target again is seen.
export interface RevealedTarget {
  target: InputPath;
}

export const emptyExplorerSelection = (): ExplorerSelection => ({ type: "entries", entries: [] });

// The selection with its channel gone is none; an effect whose device is gone falls back to its channel.
export function effectiveMixerSelection(
  clip: Clip | undefined,
  selection: MixerSelection | null,
): MixerSelection | null {
  if (!clip || !selection) return null;
  const channelId = selection.type === "channel" ? selection.id : selection.channelId;
  const channel = Object.hasOwn(clip.mixer.channels, channelId) ? clip.mixer.channels[channelId] : undefined;
  if (!channel) return null;
  if (selection.type === "effect" && !channel.devices.some((device) => device.step === selection.step)) {
    return { type: "channel", id: channelId };
  }
  return selection;
}

function hasInstance(clip: Clip | undefined, instance: InstanceId): boolean {
  return clip !== undefined && Object.hasOwn(clip.instances, instance);
}

function hasLoopChild(clip: Clip | undefined): boolean {
  const core = clip?.core;
  return clip?.kind === "loop" && isRecord(core) && typeof core["child"] === "string";
}

export interface InspectorInputs {
  explorer: ExplorerSelection;
  clipId: ClipId | null;
  // The selected clip in the document; absent when it vanished.
  clip: Clip | undefined;
  source: Source | null;
  mode: ClipMode;
  editor: EditorSelection | null;
  // The effective one.
  mixer: MixerSelection | null;
}

export function inspectorSelection(inputs: InspectorInputs): InspectorSelection | null {
  if (inputs.explorer.type === "project") return { type: "project" };
  const clipId = inputs.clipId;
  if (clipId === null) return null;
  if (inputs.source) return { type: "source", clipId, source: inputs.source };
  const wholeClip: InspectorSelection = { type: "clip", id: clipId };
  if (inputs.mode === "editor") {
    const editor = inputs.editor;
    if (!editor || editor.type === "notes") return wholeClip;
    switch (editor.type) {
      case "timeline_items": {
        const [only] = editor.ids;
        return editor.ids.size === 1 && only !== undefined && hasInstance(inputs.clip, only)
          ? { type: "timeline_item", clipId, instance: only }
          : wholeClip;
      }
      case "loop_child":
        return hasLoopChild(inputs.clip) ? { type: "loop_child", clipId } : wholeClip;
      default:
        return hasInstance(inputs.clip, editor.instance)
          ? { type: editor.type, clipId, instance: editor.instance }
          : wholeClip;
    }
  }
  const mixer = inputs.mixer;
  if (!mixer) return wholeClip;
  return mixer.type === "channel"
    ? { type: "channel", clipId, channelId: mixer.id }
    : { type: "effect", clipId, channelId: mixer.channelId, step: mixer.step };
}

// The clip a problem's location takes the window to; none for the document as a whole.
export function locationClip(location: DiagnosticLocation): ClipId | undefined {
  switch (location.type) {
    case "document":
      return undefined;
    case "clips":
      return location.clips[0];
    default:
      return location.clip;
  }
}
