// What the back end tells a window about the running process: the process snapshots of a `subscribe_process`
// channel and the audio engine's updates of the "audio_engine_changed" event.
import type { AudioEngineState } from "./answers";
import type { ChannelId, ClipId, InstanceId, ProjectId, StepId, VoiceId } from "./values";

// One step below a voice's clip: the instance passed through and its slot, if it has one.
export interface InstancePathStep {
  instance_id: InstanceId;
  slot?: number | null;
}

export interface NoteActivityPitch {
  pitch: number;
  velocity: number;
  onset: boolean;
}

// A summary of the notes beyond the listed pitches.
export interface NoteActivityEdge {
  velocity: number;
  onset: boolean;
}

// `pitches` in ascending pitch.
export interface NoteActivity {
  pitches: NoteActivityPitch[];
  below: NoteActivityEdge | null;
  above: NoteActivityEdge | null;
}

// One number per audio channel; a non-finite level arrives as null.
export type ReadingValues = (number | null)[];

export type ProcessEvent =
  | { type: "instance_started" }
  | { type: "instance_ended" }
  | { type: "instance_stopped_playing" }
  | { type: "stream_starved" }
  | { type: "stream_failed" }
  | { type: "stream_lane_exhausted" };

// In the position readings `rate` is the change per second (frames for audio, beats otherwise) and
// `audible_in` the seconds from the snapshot's arrival until that position is heard.
export type ProcessReading =
  | {
      type: "channel_input" | "channel_input_peak" | "channel_rms" | "channel_peak";
      channel: ChannelId;
      values: ReadingValues;
    }
  | { type: "device_data" | "device_peak"; channel: ChannelId; step: StepId; values: ReadingValues }
  | { type: "device_meter"; channel: ChannelId; step: StepId; meter: string; value: number }
  | { type: "channel_input_notes" | "channel_notes"; channel: ChannelId; activity: NoteActivity }
  | { type: "device_notes"; channel: ChannelId; step: StepId; activity: NoteActivity }
  | { type: "audio_position"; frame: number; rate: number; audible_in: number }
  | { type: "notes_beat_position" | "timeline_beat_position"; beats: number; rate: number; audible_in: number }
  | { type: "sequence_stage"; stage: number | null }
  | { type: "stack_layer_playing"; layer: number | null; playing: boolean }
  | { type: "choice_option"; option: number | null }
  | { type: "loop_iteration"; iteration: number | null }
  | { type: "loop_slot_iteration"; slot: number; iteration: number | null }
  | { type: "loop_count"; count: number | null };

export type ProcessReadingType = ProcessReading["type"];

export interface ProcessEventItem {
  voice: VoiceId;
  clip: ClipId;
  path: InstancePathStep[];
  event: ProcessEvent;
}

export interface ProcessReadingItem {
  voice: VoiceId;
  clip: ClipId;
  path: InstancePathStep[];
  reading: ProcessReading;
}

// Each snapshot of a channel has a new `sequence`; the next waits for its acknowledgement (or one second).
export interface ProcessSnapshot {
  sequence: number;
  events: ProcessEventItem[];
  readings: ProcessReadingItem[];
}

export type AudioEngineError = AudioEngineState["error"];

// The payload of "audio_engine_changed".
export type AudioEngineUpdate =
  | { type: "active_project_changed"; project: ProjectId | null; sample_rate: number | null; error: AudioEngineError }
  | { type: "pending_sample_rate_changed"; [member: string]: unknown }
  | { type: "load_failures_changed"; project: ProjectId; failures: unknown[] }
  | { type: "voice_started"; id: VoiceId; clip: ClipId; preview: boolean }
  | { type: "voice_ended"; id: VoiceId };
