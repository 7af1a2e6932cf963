// The inspector section of an audio clip: its four markers, how it loads, how its stream has fared and the
// mixer channel its output plays into.
import { createEffect, createSignal, For, onCleanup, Show } from "solid-js";
import type { ChannelId, ChannelSource, ClipId, LoadMode } from "../../backend/protocol/values";
import { MillisecondsInput, SecondsInput } from "../../controls/number/number_variants";
import { OutputMappingGrid } from "../../controls/output_mapping_grid";
import { knownOrUnknown } from "../../modulation/control_value";
import { useClip } from "../../modulation/use_clip";
import { useMixer } from "../../modulation/use_mixer";
import { useAudioClip, type AudioEditPhase } from "../../stores/document/audio_clip";
import { useDocument } from "../../stores/document/document_context";
import type { Clip } from "../../stores/document/model";
import { useProcess } from "../../stores/process/process_context";
import { conditionCount, formatAgo, latestCondition } from "../../stores/process/stream_health";
import { channelName } from "../../vocabulary/labels";
import { connectedChannel, setOutputChannel } from "./output_channels";
import "./audio_inspector.css";

export const defaultPrefetchMs = 200;
export const streamStatusTickMs = 1000;

const clipOutput: ChannelSource = { type: "core_output", output: "output" };

// The channel the clip's own output plays into, from the clip's output connections.
export function mappedChannel(clip: Clip | undefined, output: string): ChannelId | undefined {
  return connectedChannel(clip, { type: "core_output", output });
}

// A frame index for seconds typed or dragged, kept between the marker's neighbours.
export function markerSample(seconds: number, rate: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, Math.round(seconds * rate)));
}

function MarkerRow(props: {
  label: string;
  seconds: number | undefined;
  min: number | undefined;
  max: number | undefined;
  low: number | undefined;
  high: number | undefined;
  rate: number | undefined;
  set: (sample: number, phase: AudioEditPhase) => Promise<void>;
}) {
  return (
    <>
      <p>{props.label}</p>
      <SecondsInput
        value={knownOrUnknown(props.seconds)}
        min={props.min}
        max={props.max}
        ariaLabel={props.label}
        onChange={(seconds, phase) => {
          const { rate, low, high } = props;
          if (rate === undefined || low === undefined || high === undefined) return undefined;
          return props.set(markerSample(seconds, rate, low, high), phase);
        }}
      />
    </>
  );
}

function StreamStatus(props: { clipId: ClipId }) {
  const process = useProcess();
  const health = () => process.selectors.streamHealth(props.clipId);
  const [now, setNow] = createSignal(Date.now());
  createEffect(() => {
    if (!health()) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), streamStatusTickMs);
    onCleanup(() => clearInterval(timer));
  });
  const latest = () => {
    const found = health();
    const seen = found && latestCondition(found);
    return found && seen ? { health: found, seen } : undefined;
  };
  return (
    <Show when={latest()}>
      {(status) => (
        <div class={`stream-status stream-status-${status().seen.condition.condition}`}>
          <p class="stream-status-line">
            {`${status().seen.condition.label} ${formatAgo(now(), status().seen.at)} · ` +
              `${conditionCount(status().health, status().seen.condition.condition)}× this session`}
          </p>
          <p class="stream-status-remedy">{status().seen.condition.remedy}</p>
        </div>
      )}
    </Show>
  );
}

export function AudioInspector(props: { clipId: ClipId }) {
  const document = useDocument();
  const audio = useAudioClip(props.clipId);
  const clip = useClip(props.clipId);
  const mixer = useMixer(props.clipId);
  const selectors = audio.selectors;
  const actions = audio.actions;

  const loadType = () => selectors.load()?.type ?? "in_memory";
  const prefetch = () => {
    const load = selectors.load();
    return load?.type === "stream" ? load.prefetch_ms : defaultPrefetchMs;
  };
  let loadSelect: HTMLSelectElement | undefined;
  const setLoad = (load: LoadMode) => {
    actions.setLoadMode(load).catch((error: unknown) => {
      // The select shows what the document holds.
      if (loadSelect) loadSelect.value = loadType();
      console.error("Could not change how the clip loads:", error);
    });
  };

  const channels = () => {
    const found = mixer.mixer();
    return (found?.channelsOrder ?? []).map((id, index) => ({
      id,
      name: channelName(found?.channels[id]?.name, index),
    }));
  };
  const setChannel = (next: ChannelId | undefined) =>
    setOutputChannel(document.actions, props.clipId, clipOutput, mappedChannel(clip.clip(), "output"), next);

  return (
    <div class="audio-inspector">
      <h3 class="section-heading">Markers</h3>
      <MarkerRow
        label="Head Start"
        seconds={selectors.headStartInSecs()}
        min={0}
        max={selectors.bodyStartInSecs()}
        low={0}
        high={selectors.bodyStart()}
        rate={selectors.rate()}
        set={actions.setHeadStart}
      />
      <MarkerRow
        label="Body Start"
        seconds={selectors.bodyStartInSecs()}
        min={selectors.headStartInSecs()}
        max={selectors.tailStartInSecs()}
        low={selectors.headStart()}
        high={selectors.tailStart()}
        rate={selectors.rate()}
        set={actions.setBodyStart}
      />
      <MarkerRow
        label="Tail Start"
        seconds={selectors.tailStartInSecs()}
        min={selectors.bodyStartInSecs()}
        max={selectors.tailEndInSecs()}
        low={selectors.bodyStart()}
        high={selectors.tailEnd()}
        rate={selectors.rate()}
        set={actions.setTailStart}
      />
      <MarkerRow
        label="Tail End"
        seconds={selectors.tailEndInSecs()}
        min={selectors.tailStartInSecs()}
        max={selectors.durationInSecs()}
        low={selectors.tailStart()}
        high={selectors.frames()}
        rate={selectors.rate()}
        set={actions.setTailEnd}
      />
      <h3 class="section-heading">Loading</h3>
      <p>Load</p>
      <select
        ref={loadSelect}
        aria-label="Load"
        onChange={(event) => {
          if (event.currentTarget.value === "stream") setLoad({ type: "stream", prefetch_ms: prefetch() });
          else setLoad({ type: "in_memory" });
        }}
      >
        <For each={[{ value: "in_memory", label: "In Memory" }, { value: "stream", label: "Stream" }] as const}>
          {(option) => (
            <option value={option.value} selected={option.value === loadType()}>
              {option.label}
            </option>
          )}
        </For>
      </select>
      <Show when={loadType() === "stream"}>
        <p>Prefetch</p>
        <MillisecondsInput
          value={{ kind: "known", value: prefetch() }}
          min={0}
          ariaLabel="Prefetch"
          onChange={(value, phase) => {
            if (phase !== "commit") return undefined;
            return actions.setLoadMode({ type: "stream", prefetch_ms: Math.max(0, Math.round(value)) });
          }}
        />
      </Show>
      <StreamStatus clipId={props.clipId} />
      <h3 class="section-heading">Outputs</h3>
      <div class="output-mapping-container">
        <OutputMappingGrid
          outputs={[{ id: "output", name: "Output" }]}
          channels={channels()}
          getMappedChannel={(output) => mappedChannel(clip.clip(), output)}
          onChange={(_output, channel) => {
            setChannel(channel).catch((error: unknown) => {
              console.error("Could not change the output channel:", error);
            });
          }}
        />
      </div>
    </div>
  );
}
