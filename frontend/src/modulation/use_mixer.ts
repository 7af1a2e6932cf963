// A clip's mixer for its views: channels and their devices, and the mixer's edits with the clip chosen.
import type { ChannelId, ChannelType, ClipId, DeviceKind, StepId } from "../backend/protocol/values";
import { useDocument } from "../stores/document/document_context";
import type { Device, MixerChannel } from "../stores/document/model";

export function useMixer(clipId: ClipId) {
  const document = useDocument();
  const mixer = () => document.document.clips[clipId]?.mixer;

  const selectors = {
    channelCount: () => mixer()?.channelsOrder.length ?? 0,
    channel: (channel: ChannelId): MixerChannel | undefined => mixer()?.channels[channel],
    channelDevices: (channel: ChannelId): Device[] => mixer()?.channels[channel]?.devices ?? [],
  };

  const edits = document.actions;
  const actions = {
    // Resolves with the new channel's identifier.
    insertChannel: (name: string | null, index: number, dataType: ChannelType) =>
      edits.insertChannel(clipId, name, index, dataType),
    removeChannel: (channel: ChannelId) => edits.removeChannel(clipId, channel),
    renameChannel: (channel: ChannelId, name: string | null) => edits.renameChannel(clipId, channel, name),
    setChannelDataType: (channel: ChannelId, dataType: ChannelType) =>
      edits.setChannelDataType(clipId, channel, dataType),
    // Resolves with the new step's identifier.
    insertDevice: (channel: ChannelId, kind: DeviceKind, index: number) =>
      edits.mixerInsertDevice(clipId, channel, kind, index),
    removeDevice: (channel: ChannelId, step: StepId) => edits.mixerRemoveStep(clipId, channel, step),
    moveDevice: (channel: ChannelId, step: StepId, index: number) => edits.mixerMoveStep(clipId, channel, step, index),
    moveToParent: (channel: ChannelId, step: StepId) => edits.mixerMoveToParent(clipId, channel, step),
    setStepBypassed: (channel: ChannelId, step: StepId, flag: boolean) =>
      edits.mixerSetStepBypassed(clipId, channel, step, flag),
    setStepLabel: (channel: ChannelId, step: StepId, label: string | null) =>
      edits.mixerSetStepLabel(clipId, channel, step, label),
  };

  return { mixer, selectors, actions };
}
