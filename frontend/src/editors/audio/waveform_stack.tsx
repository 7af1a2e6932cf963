// An asset's audio as one waveform per channel, channel 0 on top, the channels sharing the height equally.
import { Index } from "solid-js";
import type { AssetId } from "../../backend/protocol/values";
import { WaveformChannel } from "./waveform_channel";
import type { ColorRegion, FrameRange } from "./waveform_model";
import "./waveform.css";

export interface WaveformStackProps {
  asset: AssetId;
  // The asset's content hash; a change draws from fresh peaks.
  content: string;
  range: FrameRange;
  channels: number;
  normalize?: boolean | undefined;
  colorRegions?: readonly ColorRegion[] | undefined;
  backgroundColor?: string | undefined;
  waveformColor?: string | undefined;
}

export function WaveformStack(props: WaveformStackProps) {
  const indices = () => Array.from({ length: Math.max(0, Math.floor(props.channels)) }, (_, index) => index);
  return (
    <div class="waveform-stack">
      <Index each={indices()}>{(channel) => <WaveformChannel {...props} channel={channel()} />}</Index>
    </div>
  );
}
