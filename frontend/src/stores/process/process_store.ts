// The reactive process state of one project window with the engine mutation and commands that start and stop
// sound. Only snapshots and engine updates write the state, each through one `produce` of the pure apply
// functions; the one exception is a voice parameter this window sets, recorded before the command goes out.
import { batch } from "solid-js";
import { createStore, produce, unwrap, type Store } from "solid-js/store";
import { sendCommand, sendMutation } from "../../backend/client";
import type { AudioEngineState } from "../../backend/protocol/answers";
import type { AudioEngineCommand } from "../../backend/protocol/command";
import type { AudioEngineUpdate } from "../../backend/protocol/process";
import type { ClipId, ProjectId, ScalarValue, VoiceId } from "../../backend/protocol/values";
import { applyEngineUpdate, applyEvent, applyReadings, initialProcessState, type ProcessState } from "./model";
import { createProcessSelectors, type ProcessSelectors } from "./selectors";
import type { QueuedSnapshot } from "./snapshot_pacing";

export interface ProcessActions {
  activate(): Promise<void>;
  triggerClip(clip: ClipId): Promise<void>;
  killVoice(voice: VoiceId): Promise<void>;
  killAllVoices(): Promise<void>;
  setVoiceParam(voice: VoiceId, index: number, value: ScalarValue): Promise<void>;
  // Returns the note's key at once; the note ends with `previewNoteOff` of that key.
  previewNoteOn(clip: ClipId, pitch: number, velocity: number): number;
  previewNoteOff(clip: ClipId, key: number): Promise<void>;
  forgetClipHealth(clip: ClipId): void;
}

export interface ProcessStore {
  state: Store<ProcessState>;
  selectors: ProcessSelectors;
  actions: ProcessActions;
  // One frame's queue, oldest first, in one batch: each snapshot's events, then its readings.
  applySnapshots(queue: QueuedSnapshot[]): void;
  applyEngineUpdate(update: AudioEngineUpdate): void;
}

// Replies of the engine's commands are not inspected; a request that could not be sent at all is only logged.
async function quietly(what: string, send: () => Promise<unknown>): Promise<void> {
  try {
    await send();
  } catch (error) {
    console.error(`Could not send ${what} to the audio engine`, error);
  }
}

export function createProcessStore(
  project: ProjectId,
  engine: AudioEngineState,
  // Wall-clock milliseconds, for the times of stream conditions.
  wallNow: () => number = Date.now,
): ProcessStore {
  const [state, setState] = createStore<ProcessState>(initialProcessState(project, engine));
  // Not part of the state: no view shows it, it only decides which readings a voice takes.
  const previewVoices = new Set<VoiceId>();
  let nextPreviewKey = 0;

  function command(command: AudioEngineCommand): Promise<void> {
    return quietly(command.action, () => sendCommand({ scope: "audio_engine", command }));
  }

  const actions: ProcessActions = {
    activate: () =>
      quietly("activate_project", () =>
        sendMutation({ scope: "audio_engine", mutation: { action: "activate_project", project } }),
      ),
    triggerClip: (clip) => command({ action: "trigger_clip", clip }),
    killVoice: (voice) => command({ action: "kill_voice", voice }),
    killAllVoices: () => command({ action: "kill_all_voices" }),
    setVoiceParam(voice, index, value) {
      setState("voiceParams", produce((params) => void ((params[voice] ??= {})[index] = value)));
      return command({ action: "set_voice_param", voice, index, value });
    },
    previewNoteOn(clip, pitch, velocity) {
      const key = nextPreviewKey;
      nextPreviewKey += 1;
      void command({ action: "preview_note_on", clip, key, pitch, velocity });
      return key;
    },
    previewNoteOff: (clip, key) => command({ action: "preview_note_off", clip, key }),
    forgetClipHealth(clip) {
      setState("streamHealth", produce((healths) => void delete healths[clip]));
    },
  };

  return {
    state,
    selectors: createProcessSelectors(state),
    actions,
    applySnapshots(queue) {
      batch(() =>
        setState(
          produce((draft) => {
            for (const { snapshot, arrival } of queue) {
              const context = { previewVoices, arrival, wallNow };
              for (const item of snapshot.events) applyEvent(draft, item, context);
              applyReadings(draft, snapshot.readings, context, unwrap(draft));
            }
          }),
        ),
      );
    },
    applyEngineUpdate(update) {
      batch(() => setState(produce((draft) => applyEngineUpdate(draft, project, update, previewVoices))));
    },
  };
}
