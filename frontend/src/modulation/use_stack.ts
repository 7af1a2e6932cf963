// A stack clip's layers for its views: whether each plays, and the edits that add layers and switch them.
import type { ClipId, CoreInputId, InstanceId } from "../backend/protocol/values";
import { isRecord } from "../platform/narrow";
import { useDocument } from "../stores/document/document_context";
import type { Clip } from "../stores/document/model";
import { storedInputValue } from "./clip_model";

export interface StackLayer {
  instance: InstanceId;
  // The core input that switches the layer on and off.
  enabled_input?: CoreInputId;
}

export interface StackCore {
  kind: "stack";
  layers: StackLayer[];
}

export function stackCoreOf(clip: Clip | undefined): StackCore | undefined {
  if (clip?.kind !== "stack" || !isRecord(clip.core) || !Array.isArray(clip.core["layers"])) return undefined;
  return clip.core as unknown as StackCore;
}

function enabledInput(clip: Clip | undefined, instance: InstanceId): CoreInputId | undefined {
  const layer = stackCoreOf(clip)?.layers.find((candidate) => isRecord(candidate) && candidate.instance === instance);
  const input = layer?.enabled_input;
  return typeof input === "string" ? input : undefined;
}

// Only a stored "off" switches a layer off: a layer that has no switch, or whose switch holds nothing or a
// value of another type, plays.
export function isLayerEnabled(clip: Clip | undefined, instance: InstanceId): boolean {
  const input = enabledInput(clip, instance);
  if (!clip || input === undefined) return true;
  const stored = storedInputValue(clip, { type: "core_input", input });
  return !(stored?.type === "bool" && !stored.value);
}

export function useStack(clipId: ClipId) {
  const document = useDocument();
  const clip = () => document.document.clips[clipId];
  const edits = document.actions;

  return {
    stack: () => stackCoreOf(clip()),
    isLayerEnabled: (instance: InstanceId) => isLayerEnabled(clip(), instance),
    // Resolves with the new layer's instance identifier.
    insertLayer: (child: ClipId, index: number) => edits.stackInsertLayer(clipId, child, index),
    async setLayerEnabled(instance: InstanceId, flag: boolean): Promise<void> {
      const input = enabledInput(clip(), instance);
      if (input === undefined) return;
      await edits.setInputValue(clipId, { type: "core_input", input }, { type: "bool", value: flag });
    },
  };
}
