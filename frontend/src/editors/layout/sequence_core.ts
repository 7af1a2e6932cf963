// The core of a sequence clip as the back end sends it: its stages' instances in playing order.
import type { InstanceId } from "../../backend/protocol/values";
import { isRecord, isStringList } from "../../platform/narrow";
import type { Clip } from "../../stores/document/model";

export interface SequenceCore {
  kind: "sequence";
  stages: InstanceId[];
}

export function sequenceCoreOf(clip: Clip | undefined): SequenceCore | undefined {
  if (clip?.kind !== "sequence" || !isRecord(clip.core) || !isStringList(clip.core["stages"])) return undefined;
  return clip.core as unknown as SequenceCore;
}
