// What the Space key does in a project window: stop what plays, else play the selected clip.
import type { ClipId, VoiceId } from "../backend/protocol/values";
import type { ProcessState } from "../stores/process/model";

// The voices whose own run (instance key "") has not stopped playing; a voice without one counts as playing.
export function playingVoices(state: ProcessState): VoiceId[] {
  const voices: VoiceId[] = [];
  for (const [key, clip] of Object.entries(state.voices)) {
    const voice = Number(key);
    const root = state.clips[clip]?.instances[""]?.voices[voice];
    if (root?.playing !== false) voices.push(voice);
  }
  return voices;
}

export interface SpacePress {
  defaultPrevented: boolean;
  modified: boolean;
  repeat: boolean;
  controlFocused: boolean;
  engineActive: boolean;
  playing: VoiceId[];
  selectedClip: ClipId | null;
}

export type SpaceAction =
  | { type: "ignore" }
  // The key is taken but nothing happens: a held key repeats.
  | { type: "swallow" }
  | { type: "kill"; voices: VoiceId[] }
  | { type: "trigger"; clip: ClipId };

export function spaceAction(press: SpacePress): SpaceAction {
  if (press.defaultPrevented || press.modified || press.controlFocused || !press.engineActive) {
    return { type: "ignore" };
  }
  const act: SpaceAction | undefined =
    press.playing.length > 0
      ? { type: "kill", voices: press.playing }
      : press.selectedClip !== null
        ? { type: "trigger", clip: press.selectedClip }
        : undefined;
  if (!act) return { type: "ignore" };
  return press.repeat ? { type: "swallow" } : act;
}
