// The toolbar's centre: while the project's audio is off, the button that turns it on, with why it stopped
// and a one-click fix when the back end names one; while it runs, the voice monitor and the device's rate.
import { Show } from "solid-js";
import type { ScalarValue, VoiceId } from "../../backend/protocol/values";
import { ProblemTooltipList } from "../../controls/problem_tooltip_list";
import { WarningTriangleIcon } from "../../controls/warning_triangle_icon";
import { rateText } from "../../vocabulary/value_formats";
import type { AudioFix, VoiceEntry, VoiceInputRow } from "./audio_status_model";
import { VoiceMonitor } from "./voice_monitor";
import "./audio_status_panel.css";

export interface AudioStatusPanelProps {
  active: boolean;
  // Hertz; null while inactive.
  sampleRate: number | null;
  error: string | undefined;
  voices: VoiceEntry[];
  voiceInputs: VoiceInputRow[][];
  fix: AudioFix | undefined;
  onActivate: () => void;
  onShowSettings: () => void;
  onStop: (voice: VoiceId) => void;
  onSetVoiceParam: (voice: VoiceId, index: number, value: ScalarValue) => void;
}

function ErrorMark(props: { error: string }) {
  const tooltip = ProblemTooltipList(() => [props.error]);
  return (
    <>
      <span
        ref={tooltip.setRef}
        class="audio-status-error"
        role="img"
        aria-label={`Why audio stopped: ${props.error}`}
        onMouseEnter={tooltip.onMouseEnter}
        onMouseLeave={tooltip.onMouseLeave}
      >
        <WarningTriangleIcon size={16} />
      </span>
      <tooltip.Tooltip />
    </>
  );
}

export function AudioStatusPanel(props: AudioStatusPanelProps) {
  return (
    <div class="audio-status-panel" classList={{ active: props.active }}>
      <button
        type="button"
        class="audio-status-activate"
        classList={{ "with-fix": props.error !== undefined && props.fix !== undefined }}
        onClick={() => props.onActivate()}
      >
        <Show when={props.error}>{(error) => <ErrorMark error={error()} />}</Show>
        Activate Audio
      </button>
      <Show when={props.error !== undefined && props.fix}>
        {(fix) => (
          <button type="button" class="audio-status-fix" onClick={() => void fix().run()}>
            {fix().label}
          </button>
        )}
      </Show>
      <div class="audio-status-monitor">
        <Show when={props.active}>
          <VoiceMonitor
            voices={props.voices}
            voiceInputs={props.voiceInputs}
            onStop={props.onStop}
            onSetVoiceParam={props.onSetVoiceParam}
          />
          <Show when={props.sampleRate}>
            {(rate) => (
              <button
                type="button"
                class="audio-status-rate"
                title="The audio device's sample rate. Click to open the audio settings."
                onClick={() => props.onShowSettings()}
              >
                {rateText(rate())}
              </button>
            )}
          </Show>
        </Show>
      </div>
    </div>
  );
}
