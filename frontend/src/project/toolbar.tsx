// The strip along the top of a project window: status on the left and in the middle, the side panels'
// toggles and the feedback button on the right.
import { createMemo, Show } from "solid-js";
import { openSettingsWindow, sendFeedback } from "../app/app_menu";
import { Panel } from "../controls/panel";
import { WarningTriangleIcon } from "../controls/warning_triangle_icon";
import { showMessage } from "../platform/dialog";
import { useDocument } from "../stores/document/document_context";
import { useProcess } from "../stores/process/process_context";
import { setBufferSize, setOutputDevice } from "../stores/settings/settings_store";
import { ErrorsPill } from "./errors_pill";
import { useProblemCount } from "./problems_panel";
import { engineFix, voiceEntries, voiceInputRows } from "./toolbar/audio_status_model";
import { AudioStatusPanel } from "./toolbar/audio_status_panel";
import { ChannelChip } from "./toolbar/channel_chip";
import { UpdatePill } from "./toolbar/update_pill";
import { EnvelopeIcon, PlugIcon } from "./toolbar_icons";
import "./toolbar.css";

export interface ToolbarProps {
  showModulationPanel: boolean;
  onToggleModulationPanel: () => void;
  showProblemsPanel: boolean;
  onToggleProblemsPanel: () => void;
}

// The audio status panel as the project and process stores describe it.
function ToolbarAudioStatus() {
  const document = useDocument();
  const { process, actions } = useProcess();
  const voices = createMemo(() => (process.active ? voiceEntries(document.document, process.voices) : []));
  const voiceInputs = createMemo(() =>
    process.active
      ? Object.entries(process.voices).map(([voice, clip]) =>
          voiceInputRows(document.document, clip, process.voiceParams[Number(voice)]),
        )
      : [],
  );
  const fix = createMemo(() =>
    engineFix(process.engineError, {
      setOutputDevice,
      setBufferSize,
      activate: actions.activate,
      showError(message, title) {
        showMessage(message, { title, kind: "error" }).catch((error: unknown) =>
          console.error(`${title}:`, message, error),
        );
      },
    }),
  );
  return (
    <AudioStatusPanel
      active={process.active}
      sampleRate={process.active ? process.engineSampleRate : null}
      error={process.engineError?.message}
      fix={fix()}
      voices={voices()}
      voiceInputs={voiceInputs()}
      onActivate={() => void actions.activate()}
      onShowSettings={() => {
        openSettingsWindow().catch((error: unknown) => console.error("Could not open the settings:", error));
      }}
      onStop={(voice) => void actions.killVoice(voice)}
      onSetVoiceParam={(voice, index, value) => void actions.setVoiceParam(voice, index, value)}
    />
  );
}

export function Toolbar(props: ToolbarProps) {
  const problemCount = useProblemCount();
  return (
    <Panel class="toolbar">
      <div class="toolbar-content">
        <div class="toolbar-left">
          <ChannelChip />
          <UpdatePill />
          <ErrorsPill />
        </div>
        <div class="toolbar-center">
          <ToolbarAudioStatus />
        </div>
        <div class="toolbar-right">
          <button
            type="button"
            class="toolbar-toggle-btn toolbar-problems-btn"
            classList={{ active: props.showProblemsPanel }}
            aria-pressed={props.showProblemsPanel}
            aria-label={props.showProblemsPanel ? "Hide problems panel" : "Show problems panel"}
            title="Problems"
            onClick={() => props.onToggleProblemsPanel()}
          >
            <WarningTriangleIcon size={16} />
            <Show when={problemCount() > 0}>
              <span class="toolbar-problems-count">{problemCount()}</span>
            </Show>
          </button>
          <button
            type="button"
            class="toolbar-toggle-btn"
            aria-label="Send feedback"
            title="Send Feedback"
            onClick={() => sendFeedback().catch((error: unknown) => console.error("Could not send feedback:", error))}
          >
            <EnvelopeIcon />
          </button>
          <button
            type="button"
            class="toolbar-toggle-btn"
            classList={{ active: props.showModulationPanel }}
            aria-pressed={props.showModulationPanel}
            aria-label={props.showModulationPanel ? "Hide modulation panel" : "Show modulation panel"}
            title={props.showModulationPanel ? "Hide Modulation Panel" : "Show Modulation Panel"}
            onClick={() => props.onToggleModulationPanel()}
          >
            <PlugIcon />
          </button>
        </div>
      </div>
    </Panel>
  );
}
