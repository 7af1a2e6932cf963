// The inspector section of a mixer channel: its name.
import type { ChannelId, ClipId } from "../../backend/protocol/values";
import { TextField } from "../../controls/text_field";
import { useMixer } from "../../modulation/use_mixer";
import { channelName } from "../../vocabulary/labels";
import { enteredName } from "./clip_settings";
import "./channel_inspector.css";

export function ChannelInspector(props: { clipId: ClipId; channelId: ChannelId }) {
  const mixer = useMixer(props.clipId);
  const name = () => {
    const position = mixer.mixer()?.channelsOrder.indexOf(props.channelId) ?? -1;
    return channelName(mixer.selectors.channel(props.channelId)?.name, Math.max(0, position));
  };
  return (
    <div class="channel-inspector">
      <TextField
        class="channel-name-input"
        ariaLabel="Channel name"
        value={name()}
        onCommit={(text) => mixer.actions.renameChannel(props.channelId, enteredName(text))}
      />
    </div>
  );
}
