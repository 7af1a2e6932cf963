// Identifiers of new entities, made before the edit that creates them is sent: the back end uses them as
// sent, so a caller knows the new entity's identifier before the reply arrives.
import type {
  AssetId,
  ChannelId,
  ClipId,
  ClipInputId,
  FolderId,
  InstanceId,
  LaneId,
  ModulatorId,
  NoteId,
  StepId,
} from "../../backend/protocol/values";

// A random version-4 UUID in its 36-character hyphenated form.
function newUuid(): string {
  return crypto.randomUUID();
}

export const newClipId: () => ClipId = newUuid;
export const newFolderId: () => FolderId = newUuid;
export const newAssetId: () => AssetId = newUuid;
export const newInputId: () => ClipInputId = newUuid;
export const newModulatorId: () => ModulatorId = newUuid;
export const newChannelId: () => ChannelId = newUuid;
export const newStepId: () => StepId = newUuid;
export const newInstanceId: () => InstanceId = newUuid;
export const newLaneId: () => LaneId = newUuid;
export const newNoteId: () => NoteId = newUuid;
