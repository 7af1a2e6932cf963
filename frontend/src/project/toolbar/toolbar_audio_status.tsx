// The audio status panel fed from the project's document and process stores: the voices with their clips'
// names and inputs, the engine's error with its fix, and the engine's calls behind the panel's buttons.
import { createMemo } from "solid-js";
import { openSettingsWindow } from "../../app/app_menu";
import { showMessage } from "../../platform/dialog";
import { useDocument } from "../../stores/document/document_context";
import { useProcess } from "../../stores/process/process_context";
import { setBufferSize, setOutputDevice } from "../../stores/settings/settings_store";
import { engineFix, voiceEntries, voiceInputRows } from "./audio_status_model";
import { AudioStatusPanel } from "./audio_status_panel";

export function ToolbarAudioStatus() {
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
