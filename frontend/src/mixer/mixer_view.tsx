// The mixer tab of a clip: the overview of its channels above the device rack of the selected channel. The
// selection lives with the window; this view reads it and reports changes, and while it lives it takes the
// Edit menu's Cut, Copy and Paste for the selected channel's devices.
import { onCleanup, Show } from "solid-js";
import { onClipboardCommand, type ClipboardKind } from "../app/clipboard_routing";
import type { ChannelId, ClipId, StepId } from "../backend/protocol/values";
import { useMixer } from "../modulation/use_mixer";
import type { MixerSelection } from "../project/selection_model";
import { createDeviceClipboard } from "./devices/device_clipboard";
import { MixerOverview } from "./mixer_overview";
import { ChannelDeviceRack } from "./rack/channel_device_rack";
import "./mixer_view.css";

export interface MixerViewProps {
  clip: ClipId;
  // The effective selection: its channel and device exist.
  selection: MixerSelection | null;
  onSelectionChange: (selection: MixerSelection | null) => void;
}

const selectedChannelOf = (selection: MixerSelection | null): ChannelId | undefined =>
  selection === null ? undefined : selection.type === "channel" ? selection.id : selection.channelId;

// Everything below is built anew for another clip.
export function MixerView(props: MixerViewProps) {
  return (
    <Show when={props.clip} keyed>
      {(clip) => (
        <ClipMixer
          clip={clip}
          selection={props.selection}
          onSelectionChange={(selection) => props.onSelectionChange(selection)}
        />
      )}
    </Show>
  );
}

function ClipMixer(props: MixerViewProps) {
  const mixer = useMixer(props.clip);
  const selectChannel = (id: ChannelId | undefined) =>
    props.onSelectionChange(id === undefined ? null : { type: "channel", id });
  const selectEffect = (channelId: ChannelId, step: StepId) =>
    props.onSelectionChange({ type: "effect", channelId, step });

  const clipboard = createDeviceClipboard(() => props.clip, {
    afterCut: (channel) => selectChannel(channel),
    afterPaste: (channel, step) => selectEffect(channel, step),
  });

  const selectedChannel = () => selectedChannelOf(props.selection);
  // The selected device, only while it is one of the selected channel's.
  const selectedEffect = () => {
    const selection = props.selection;
    if (selection?.type !== "effect") return undefined;
    const devices = mixer.selectors.channelDevices(selection.channelId);
    return devices.some((device) => device.step === selection.step) ? selection : undefined;
  };

  function onCommand(kind: ClipboardKind): boolean {
    const channel = selectedChannel();
    if (channel === undefined) return false;
    const effect = selectedEffect();
    const failed = (error: unknown) => console.error(`Could not ${kind} the device:`, error);
    if (kind === "paste") {
      void clipboard.paste(channel, effect?.step ?? null).catch(failed);
      return true;
    }
    if (!effect) return false;
    const done = kind === "cut" ? clipboard.cut(channel, effect.step) : clipboard.copy(channel, effect.step);
    void done.catch(failed);
    return true;
  }
  onCleanup(onClipboardCommand(onCommand));

  return (
    <div class="mixer">
      <div class="mixer-overview-area">
        <MixerOverview
          clip={props.clip}
          selectedChannel={selectedChannel()}
          selectedEffect={selectedEffect()}
          onSelectChannel={selectChannel}
          onSelectEffect={selectEffect}
          clipboard={clipboard}
        />
      </div>
      <div class="mixer-rack-area">
        <ChannelDeviceRack
          clip={props.clip}
          channel={selectedChannel()}
          selectedEffectStep={selectedEffect()?.step}
          onSelectEffect={(step) => {
            const channel = selectedChannel();
            if (channel !== undefined) selectEffect(channel, step);
          }}
          clipboard={clipboard}
        />
      </div>
    </div>
  );
}
