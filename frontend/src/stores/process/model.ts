// The window's live picture of the running process and the pure functions that apply the back end's snapshot
// items and engine updates to it. They mutate the state they are given, so the store runs them inside one
// `produce` and tests run them on plain objects.
import type { AudioEngineState } from "../../backend/protocol/answers";
import type {
  AudioEngineError,
  AudioEngineUpdate,
  InstancePathStep,
  NoteActivity,
  ProcessEventItem,
  ProcessReading,
  ProcessReadingItem,
  ReadingValues,
} from "../../backend/protocol/process";
import type { ChannelId, ClipId, ProjectId, ScalarValue, StepId, VoiceId } from "../../backend/protocol/values";
import { addCondition, type StreamHealth } from "./stream_health";

// `audibleAt`: the window's monotonic clock, in milliseconds, at which `position` is heard.
export interface Playhead {
  position: number;
  rate: number;
  audibleAt: number;
}

export type RunCore =
  | { type: "audio"; playhead: Playhead }
  | { type: "notes"; playhead: Playhead }
  | { type: "timeline"; playhead: Playhead }
  | { type: "sequence"; stage: number | null }
  | { type: "stack"; layers: boolean[] }
  | { type: "choice"; option: number | null }
  | { type: "loop"; iteration: number | null; count: number | null; slots: (number | null)[] };

export interface DeviceLevels {
  values: ReadingValues;
  peak: ReadingValues;
  meters: Record<string, number>;
  notes: NoteActivity | null;
}

export interface ChannelLevels {
  inputRms: ReadingValues;
  rms: ReadingValues;
  inputPeak: ReadingValues;
  peak: ReadingValues;
  inputNotes: NoteActivity | null;
  notes: NoteActivity | null;
  devices: Record<StepId, DeviceLevels>;
}

// What one voice does in one instance.
export interface VoiceRun {
  playing: boolean;
  core: RunCore | null;
  channels: Record<ChannelId, ChannelLevels>;
}

export interface InstanceEntry {
  voices: Record<VoiceId, VoiceRun>;
}

export interface ClipProcess {
  instances: Record<string, InstanceEntry>;
}

export interface ProcessState {
  active: boolean;
  engineSampleRate: number | null;
  engineError: AudioEngineError;
  // Always empty while the project is not the active one.
  loadFailures: unknown[];
  // Playing, non-preview voices and their clips.
  voices: Record<VoiceId, ClipId>;
  // The parameter values this window set, by voice and parameter index.
  voiceParams: Record<VoiceId, Record<number, ScalarValue>>;
  clips: Record<ClipId, ClipProcess>;
  streamHealth: Record<ClipId, StreamHealth>;
}

export function initialProcessState(project: ProjectId, engine: AudioEngineState): ProcessState {
  const active = engine.project === project;
  return {
    active,
    engineSampleRate: engine.sample_rate,
    engineError: engine.error,
    loadFailures: active ? [...engine.load_failures] : [],
    voices: {},
    voiceParams: {},
    clips: {},
    streamHealth: {},
  };
}

// Each step's instance, with ":" and its slot when it has one, joined by "/"; the clip's own voice is "".
export function instanceKey(path: InstancePathStep[]): string {
  return path
    .map((step) =>
      step.slot === undefined || step.slot === null ? step.instance_id : `${step.instance_id}:${step.slot}`,
    )
    .join("/");
}

// Whether `key` is the ended instance `ended` or lies inside it. The clip's own voice ending ends them all.
export function endsWith(ended: string, key: string): boolean {
  return ended === "" || key === ended || key.startsWith(`${ended}/`) || key.startsWith(`${ended}:`);
}

// What the whole snapshot apply needs beside the state: which voices preview, and both clocks.
export interface ApplyContext {
  previewVoices: ReadonlySet<VoiceId>;
  // The snapshot's arrival on the window's monotonic clock, milliseconds.
  arrival: number;
  // Wall-clock milliseconds, for stream conditions.
  wallNow(): number;
  // Runs and channels already looked up for this snapshot's readings, which only ever add entries: a store
  // draft pays for every step of a path, and a snapshot has many readings per run and channel.
  found?: Map<string, VoiceRun | ChannelLevels>;
}

// The only readings a preview voice's item is taken for, beside "instance_ended".
const levelReadings: ReadonlySet<ProcessReading["type"]> = new Set([
  "channel_input",
  "channel_input_peak",
  "channel_rms",
  "channel_peak",
  "device_data",
  "device_peak",
  "device_meter",
  "channel_input_notes",
  "channel_notes",
  "device_notes",
]);

function removeVoiceFrom(state: ProcessState, voice: VoiceId, matches: (key: string) => boolean): void {
  for (const clip of Object.values(state.clips)) {
    for (const [key, entry] of Object.entries(clip.instances)) {
      if (!matches(key) || !(voice in entry.voices)) continue;
      delete entry.voices[voice];
      if (Object.keys(entry.voices).length === 0) delete clip.instances[key];
    }
  }
}

function runOf(
  state: ProcessState,
  item: { voice: VoiceId; clip: ClipId; path: InstancePathStep[] },
  preview: boolean,
): VoiceRun {
  const clip = (state.clips[item.clip] ??= { instances: {} });
  const entry = (clip.instances[instanceKey(item.path)] ??= { voices: {} });
  return (entry.voices[item.voice] ??= { playing: !preview, core: null, channels: {} });
}

function channelLevelsOf(run: VoiceRun, channel: ChannelId): ChannelLevels {
  return (run.channels[channel] ??= {
    inputRms: [],
    rms: [],
    inputPeak: [],
    peak: [],
    inputNotes: null,
    notes: null,
    devices: {},
  });
}

export function applyEvent(state: ProcessState, item: ProcessEventItem, context: ApplyContext): void {
  const preview = context.previewVoices.has(item.voice);
  if (!preview && state.voices[item.voice] === undefined) return;
  const type = item.event.type;
  if (type === "instance_ended") {
    const ended = instanceKey(item.path);
    removeVoiceFrom(state, item.voice, (key) => endsWith(ended, key));
    return;
  }
  if (preview) return;
  const run = runOf(state, item, preview);
  switch (type) {
    case "instance_started":
      return;
    case "instance_stopped_playing":
      run.playing = false;
      return;
    case "stream_starved":
      return addCondition(state.streamHealth, item.clip, "starved", context.wallNow());
    case "stream_failed":
      return addCondition(state.streamHealth, item.clip, "failed", context.wallNow());
    case "stream_lane_exhausted":
      return addCondition(state.streamHealth, item.clip, "exhausted", context.wallNow());
  }
}

function loopCore(run: VoiceRun): Extract<RunCore, { type: "loop" }> {
  return run.core?.type === "loop" ? run.core : { type: "loop", iteration: null, count: null, slots: [] };
}

function playhead(position: number, rate: number, audibleIn: number, arrival: number): Playhead {
  return { position, rate, audibleAt: arrival + audibleIn * 1000 };
}

export function applyReading(state: ProcessState, item: ProcessReadingItem, context: ApplyContext): void {
  const preview = context.previewVoices.has(item.voice);
  if (!preview && state.voices[item.voice] === undefined) return;
  const reading = item.reading;
  if (preview && !levelReadings.has(reading.type)) return;
  const found = context.found;
  const runKey = found ? `${item.clip}\n${instanceKey(item.path)}\n${item.voice}` : "";
  let run = found?.get(runKey) as VoiceRun | undefined;
  if (run === undefined) {
    run = runOf(state, item, preview);
    found?.set(runKey, run);
  }
  const channelOf = (run: VoiceRun, channel: ChannelId): ChannelLevels => {
    if (!found) return channelLevelsOf(run, channel);
    const channelKey = `${runKey}\n${channel}`;
    let levels = found.get(channelKey) as ChannelLevels | undefined;
    if (levels === undefined) {
      levels = channelLevelsOf(run, channel);
      found.set(channelKey, levels);
    }
    return levels;
  };
  const deviceOf = (run: VoiceRun, channel: ChannelId, step: StepId): DeviceLevels =>
    (channelOf(run, channel).devices[step] ??= { values: [], peak: [], meters: {}, notes: null });
  switch (reading.type) {
    case "channel_input":
      channelOf(run, reading.channel).inputRms = reading.values;
      return;
    case "channel_input_peak":
      channelOf(run, reading.channel).inputPeak = reading.values;
      return;
    case "channel_rms":
      channelOf(run, reading.channel).rms = reading.values;
      return;
    case "channel_peak":
      channelOf(run, reading.channel).peak = reading.values;
      return;
    case "device_data":
      deviceOf(run, reading.channel, reading.step).values = reading.values;
      return;
    case "device_peak":
      deviceOf(run, reading.channel, reading.step).peak = reading.values;
      return;
    case "device_meter":
      deviceOf(run, reading.channel, reading.step).meters[reading.meter] = reading.value;
      return;
    case "channel_input_notes":
      channelOf(run, reading.channel).inputNotes = reading.activity;
      return;
    case "channel_notes":
      channelOf(run, reading.channel).notes = reading.activity;
      return;
    case "device_notes":
      deviceOf(run, reading.channel, reading.step).notes = reading.activity;
      return;
    case "audio_position":
      run.core = {
        type: "audio",
        playhead: playhead(reading.frame, reading.rate, reading.audible_in, context.arrival),
      };
      return;
    case "notes_beat_position":
    case "timeline_beat_position":
      run.core = {
        type: reading.type === "notes_beat_position" ? "notes" : "timeline",
        playhead: playhead(reading.beats, reading.rate, reading.audible_in, context.arrival),
      };
      return;
    case "sequence_stage":
      run.core = { type: "sequence", stage: reading.stage };
      return;
    case "choice_option":
      run.core = { type: "choice", option: reading.option };
      return;
    case "stack_layer_playing": {
      const layer = reading.layer;
      if (layer === null || !Number.isInteger(layer) || layer < 0) return;
      const layers = run.core?.type === "stack" ? [...run.core.layers] : [];
      while (layers.length <= layer) layers.push(false);
      layers[layer] = reading.playing;
      run.core = { type: "stack", layers };
      return;
    }
    case "loop_iteration": {
      const previous = loopCore(run);
      run.core = { type: "loop", iteration: reading.iteration, count: previous.count, slots: previous.slots };
      return;
    }
    case "loop_count": {
      const previous = loopCore(run);
      run.core = { type: "loop", iteration: previous.iteration, count: reading.count, slots: previous.slots };
      return;
    }
    case "loop_slot_iteration": {
      const slot = reading.slot;
      if (!Number.isInteger(slot) || slot < 0) return;
      const previous = loopCore(run);
      if (run.core === previous && previous.slots[slot] === reading.iteration) return;
      const slots = [...previous.slots];
      while (slots.length <= slot) slots.push(null);
      slots[slot] = reading.iteration;
      run.core = { type: "loop", iteration: previous.iteration, count: previous.count, slots };
      return;
    }
  }
}

// `previewVoices` is the store's own set, changed here by "voice_started" and "voice_ended".
export function applyEngineUpdate(
  state: ProcessState,
  project: ProjectId,
  update: AudioEngineUpdate,
  previewVoices: Set<VoiceId>,
): void {
  switch (update.type) {
    case "active_project_changed":
      state.active = update.project === project;
      state.engineSampleRate = update.sample_rate;
      state.engineError = update.error;
      if (!state.active) state.loadFailures = [];
      return;
    case "load_failures_changed":
      if (update.project === project) state.loadFailures = update.failures;
      return;
    case "voice_started":
      if (update.preview) previewVoices.add(update.id);
      else state.voices[update.id] = update.clip;
      return;
    case "voice_ended":
      previewVoices.delete(update.id);
      delete state.voices[update.id];
      delete state.voiceParams[update.id];
      removeVoiceFrom(state, update.id, () => true);
      return;
    case "pending_sample_rate_changed":
      return;
  }
}
