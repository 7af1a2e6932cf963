// The model of one loop clip for its editor: its core, whose child is the one instance it repeats.
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import { isRecord } from "../../platform/narrow";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";

export interface LoopCore {
  kind: "loop";
  child: InstanceId | null;
}

export function loopCoreOf(clip: Clip | undefined): LoopCore | undefined {
  if (clip?.kind !== "loop" || !isRecord(clip.core)) return undefined;
  const child = clip.core["child"];
  if (child !== null && typeof child !== "string") return undefined;
  return clip.core as unknown as LoopCore;
}

export function useLoopCore(clip: ClipId) {
  const document = useDocument();
  return { loop: () => loopCoreOf(document.document.clips[clip]) };
}
