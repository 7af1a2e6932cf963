// The argument `command` of the back end's `command` command: acts on the audio engine without editing a
// document.
import type { ClipId, InputPath, ScalarValue, Source, VoiceId } from "./values";

// "move" previews `value` (an input's value or a modulation depth); "cancel" ends the preview.
export type PreviewPhase = { type: "move"; value: number } | { type: "cancel" };

export type AudioEngineCommand =
  // The front end never sends per-voice overrides.
  | { action: "trigger_clip"; clip: ClipId }
  | { action: "kill_voice"; voice: VoiceId }
  | { action: "kill_all_voices" }
  | { action: "preview_input_value"; clip: ClipId; target: InputPath; phase: PreviewPhase }
  | { action: "preview_modulation_depth"; clip: ClipId; source: Source; target: InputPath; phase: PreviewPhase }
  // `index`: the input's position in the clip's input order.
  | { action: "set_voice_param"; voice: VoiceId; index: number; value: ScalarValue }
  // `key`: a whole number the window chooses to pair a note's start with its end.
  | { action: "preview_note_on"; clip: ClipId; key: number; pitch: number; velocity: number }
  | { action: "preview_note_off"; clip: ClipId; key: number };

export type Command = { scope: "audio_engine"; command: AudioEngineCommand };
