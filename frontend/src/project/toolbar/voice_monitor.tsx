// The playing voices, one at a time: a pager, a stop button and live controls for the voice's clip inputs.
// A new voice is shown as soon as it starts; an ended one hands over to its neighbour.
import { createEffect, createSignal, For, Index, on, Show } from "solid-js";
import type { ScalarValue, VoiceId } from "../../backend/protocol/values";
import type { EditPhase } from "../../controls/number/drag_scale";
import { NumberInput } from "../../controls/number/number_input";
import { Toggle } from "../../controls/toggle";
import { pagedPosition, shapedValue, type VoiceEntry, type VoiceInputRow } from "./audio_status_model";
import { Pager } from "./pager";
import "./voice_monitor.css";

export interface VoiceMonitorProps {
  voices: VoiceEntry[];
  voiceInputs: VoiceInputRow[][];
  onStop: (voice: VoiceId) => void;
  onSetVoiceParam: (voice: VoiceId, index: number, value: ScalarValue) => void;
}

function StopIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true">
      <rect x="3" y="3" width="10" height="10" rx="1.5" />
    </svg>
  );
}

function VoiceParam(props: { row: VoiceInputRow; send: (row: VoiceInputRow, value: ScalarValue) => void }) {
  // The value from before a drag, sent back if the drag is cancelled.
  let before: number | undefined;
  const change = (value: number, phase: EditPhase) => {
    const row = props.row;
    if (phase === "move") {
      before ??= row.value;
      props.send(row, shapedValue(row.kind, value));
    } else if (phase === "commit") {
      before = undefined;
      props.send(row, shapedValue(row.kind, value));
    } else {
      if (before !== undefined) props.send(row, shapedValue(row.kind, before));
      before = undefined;
    }
  };
  return (
    <div class="voice-monitor-param">
      <Show
        when={props.row.kind === "bool"}
        fallback={
          <NumberInput
            class="voice-monitor-param-value"
            value={{ kind: "known", value: props.row.value }}
            min={props.row.min ?? undefined}
            max={props.row.max ?? undefined}
            drag={props.row.drag}
            whole={props.row.kind === "integer"}
            inputMode={props.row.kind === "integer" ? "numeric" : "decimal"}
            ariaLabel={props.row.name}
            onChange={change}
          />
        }
      >
        <Toggle
          class="voice-monitor-param-toggle"
          value={{ kind: "known", value: props.row.value !== 0 }}
          ariaLabel={props.row.name}
          onChange={(event) => {
            const box = event.target as HTMLInputElement;
            props.send(props.row, { type: "bool", value: box.checked });
          }}
        />
      </Show>
      <span class="voice-monitor-param-label" title={props.row.name}>
        {props.row.name}
      </span>
    </div>
  );
}

export function VoiceMonitor(props: VoiceMonitorProps) {
  const [position, setPosition] = createSignal(0);
  let lastCount = 0;
  createEffect(
    on(
      () => props.voices.length,
      (count) => {
        if (count !== lastCount) setPosition((at) => pagedPosition(at, lastCount, count));
        lastCount = count;
      },
    ),
  );
  const currentIndex = () => Math.min(position(), props.voices.length - 1);
  const current = () => props.voices[currentIndex()];
  const voiceIds = (): VoiceId[] => {
    const voice = current();
    return voice ? [voice.id] : [];
  };
  const rows = () => props.voiceInputs[currentIndex()] ?? [];
  // Only to the voice the controls were built for, and only while it is the one shown: a drag that its
  // voice's end cancels must not set the value on the voice shown next.
  const send = (voice: VoiceId, row: VoiceInputRow, value: ScalarValue) => {
    if (current()?.id === voice) props.onSetVoiceParam(voice, row.index, value);
  };

  return (
    <Show
      when={props.voices.length > 0}
      fallback={<div class="voice-monitor no-voices empty-state">No clips are playing</div>}
    >
      <div class="voice-monitor">
        <div class="voice-monitor-pager-slot">
          <Pager
            index={currentIndex()}
            count={props.voices.length}
            caretSize={14}
            gapAdjust={-2}
            onPrevious={() => setPosition(Math.max(0, currentIndex() - 1))}
            onNext={() => setPosition(Math.min(props.voices.length - 1, currentIndex() + 1))}
          />
        </div>
        <button
          type="button"
          class="voice-monitor-stop-button"
          aria-label="Stop"
          onClick={() => {
            const voice = current();
            if (voice) props.onStop(voice.id);
          }}
        >
          <StopIcon />
        </button>
        {/* Keyed by the voice: a new voice rebuilds its controls, a changed value keeps them. */}
        <For each={voiceIds()}>
          {(voice) => (
            <div class="voice-monitor-voice-content">
              <span class="voice-monitor-voice-label">{current()?.name}</span>
              <Show when={rows().length > 0}>
                <div class="voice-monitor-params">
                  <Index each={rows()}>
                    {(row) => <VoiceParam row={row()} send={(changed, value) => send(voice, changed, value)} />}
                  </Index>
                </div>
              </Show>
            </div>
          )}
        </For>
      </div>
    </Show>
  );
}
