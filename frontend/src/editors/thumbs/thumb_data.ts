// What `ClipThumb` draws for a clip at an instance path, by its core kind, read from the document and the
// process store's selectors at that path. Children whose instance names no clip are left out, and `actives`
// index the filtered lists. Pure.
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { isRecord } from "../../platform/narrow";
import type { Clip } from "../../stores/document/model";
import type { InstanceFilter, KeyedPlayhead, LoopRun, ProcessSelectors } from "../../stores/process/selectors";
import { instanceClipId } from "../../vocabulary/input_paths";

export interface ThumbChild {
  clipId: ClipId;
  instanceId: InstanceId;
}

export type ThumbData =
  | { type: "audio"; clip: ClipId; playheads: KeyedPlayhead[] }
  | { type: "notes"; clip: ClipId; playheads: KeyedPlayhead[] }
  | { type: "timeline"; clip: ClipId; playheads: KeyedPlayhead[] }
  | { type: "sequence"; parentClip: ClipId; stages: ThumbChild[]; actives: number[] }
  | { type: "choice"; parentClip: ClipId; options: ThumbChild[]; actives: number[] }
  | { type: "stack"; parentClip: ClipId; layers: ThumbChild[]; actives: number[] }
  | {
      type: "loop";
      parentClip: ClipId;
      childClip: ClipId | undefined;
      childInstance: InstanceId | undefined;
      runs: LoopRun[];
    };

// The instances a container core lists, in the core's order; entries that read as no instance are undefined.
function listedInstances(core: unknown, field: string, nested: boolean): (InstanceId | undefined)[] {
  if (!isRecord(core)) return [];
  const list = core[field];
  if (!Array.isArray(list)) return [];
  return list.map((entry: unknown) => {
    const instance = nested && isRecord(entry) ? entry["instance"] : entry;
    return typeof instance === "string" ? instance : undefined;
  });
}

// The listed children that name an existing clip, with the positions they had in the core's list.
function existingChildren(
  clips: Record<ClipId, Clip>,
  parent: Clip,
  listed: (InstanceId | undefined)[],
): { children: ThumbChild[]; positions: number[] } {
  const children: ThumbChild[] = [];
  const positions: number[] = [];
  listed.forEach((instanceId, position) => {
    if (instanceId === undefined) return;
    const clipId = instanceClipId(parent, instanceId);
    if (clipId === undefined || !clips[clipId]) return;
    children.push({ clipId, instanceId });
    positions.push(position);
  });
  return { children, positions };
}

function activeIndices(positions: number[], playing: (position: number) => boolean): number[] {
  return positions.flatMap((position, index) => (playing(position) ? [index] : []));
}

export function thumbDataOf(
  clips: Record<ClipId, Clip>,
  clipId: ClipId,
  path: InstanceFilter,
  selectors: ProcessSelectors,
): ThumbData | undefined {
  const clip = clips[clipId];
  if (!clip) return undefined;
  switch (clip.kind) {
    case "audio":
      return { type: "audio", clip: clipId, playheads: selectors.audioPlayheads(clipId, path) };
    case "notes":
      return { type: "notes", clip: clipId, playheads: selectors.notesPlayheads(clipId, path) };
    case "timeline":
      return { type: "timeline", clip: clipId, playheads: selectors.timelinePlayheads(clipId, path) };
    case "sequence": {
      const { children, positions } = existingChildren(clips, clip, listedInstances(clip.core, "stages", false));
      const playing = new Set(selectors.sequenceStages(clipId, path));
      const actives = activeIndices(positions, (position) => playing.has(position));
      return { type: "sequence", parentClip: clipId, stages: children, actives };
    }
    case "choice": {
      const { children, positions } = existingChildren(clips, clip, listedInstances(clip.core, "options", true));
      const playing = new Set(selectors.choiceOptions(clipId, path));
      const actives = activeIndices(positions, (position) => playing.has(position));
      return { type: "choice", parentClip: clipId, options: children, actives };
    }
    case "stack": {
      const { children, positions } = existingChildren(clips, clip, listedInstances(clip.core, "layers", true));
      const voices = selectors.stackLayersPlaying(clipId, path);
      const active = (position: number) => voices.some((layers) => layers[position] === true);
      return { type: "stack", parentClip: clipId, layers: children, actives: activeIndices(positions, active) };
    }
    case "loop": {
      const child = isRecord(clip.core) && typeof clip.core["child"] === "string" ? clip.core["child"] : undefined;
      const childClip = child === undefined ? undefined : instanceClipId(clip, child);
      const exists = childClip !== undefined && clips[childClip] !== undefined;
      return {
        type: "loop",
        parentClip: clipId,
        childClip: exists ? childClip : undefined,
        childInstance: exists ? child : undefined,
        runs: selectors.loopRuns(clipId, path),
      };
    }
    default:
      return undefined;
  }
}
