// The narrow meter the rack shows after the channel's input and after each device: level bars for audio,
// note activity for notes.
import { Match, Switch } from "solid-js";
import type { ChannelId, ChannelType, ClipId, StepId } from "../../backend/protocol/values";
import { channelCount } from "../../stores/document/entries";
import { useProcess } from "../../stores/process/process_context";
import { LevelMeterBars } from "../meters/level_meter_bars";
import { fullScale, padReadings } from "../meters/meter_scale_model";
import { NoteMeter } from "../meters/note_meter";
import type { PitchZoom } from "../meters/pitch_zoom";
import "./chain_level_meter.css";

export type ChainMeterSource = { type: "input" } | { type: "device"; step: StepId };

export interface ChainLevelMeterProps {
  clip: ClipId;
  channel: ChannelId;
  source: ChainMeterSource;
  dataType: ChannelType;
  pitchZoom: PitchZoom;
}

export function ChainLevelMeter(props: ChainLevelMeterProps) {
  const { selectors } = useProcess();
  const readings = (input: () => number[], device: (step: StepId) => number[]) => () => {
    const source = props.source;
    return padReadings(source.type === "input" ? input() : device(source.step), channelCount(props.dataType));
  };
  const rms = readings(
    () => selectors.maxChannelInput(props.clip, props.channel),
    (step) => selectors.maxDeviceData(props.clip, props.channel, step),
  );
  const peak = readings(
    () => selectors.maxChannelInputPeak(props.clip, props.channel),
    (step) => selectors.maxDevicePeak(props.clip, props.channel, step),
  );
  const notes = () => {
    const source = props.source;
    return source.type === "input"
      ? selectors.channelInputNotes(props.clip, props.channel)
      : selectors.deviceNotes(props.clip, props.channel, source.step);
  };

  return (
    <div class="chain-level-meter">
      <Switch>
        <Match when={props.dataType.type === "notes"}>
          <NoteMeter activity={notes} zoom={props.pitchZoom} />
        </Match>
        <Match when={props.dataType.type === "audio"}>
          <LevelMeterBars
            rms={rms()}
            peak={peak()}
            range={fullScale}
            trackColor="var(--level-meter-track-color-recessed)"
            showZeroLine={false}
          />
        </Match>
      </Switch>
    </div>
  );
}
