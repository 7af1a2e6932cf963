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

// A channel's levels, with its devices, are a value: replaced whole when a reading changes them, never
// changed in place. A busy snapshot holds dozens of readings per channel, and a store pays for every
// property it writes and walks every plain object it takes in; an instance of a class of its own is neither
// walked nor proxied. Views follow an entry through its run's `channels`, which changes with every
// replacement.
class ChannelEntry implements ChannelLevels {
  inputRms: ReadingValues;
  rms: ReadingValues;
  inputPeak: ReadingValues;
  peak: ReadingValues;
  inputNotes: NoteActivity | null;
  notes: NoteActivity | null;
  devices: Record<StepId, DeviceLevels>;

  constructor(from: ChannelLevels | undefined) {
    this.inputRms = from ? from.inputRms : [];
    this.rms = from ? from.rms : [];
    this.inputPeak = from ? from.inputPeak : [];
    this.peak = from ? from.peak : [];
    this.inputNotes = from ? from.inputNotes : null;
    this.notes = from ? from.notes : null;
    this.devices = from ? { ...from.devices } : {};
  }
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

// A normal voice's run, created where missing; a preview voice's runs come from its readings only.
function runOf(state: ProcessState, item: { voice: VoiceId; clip: ClipId; path: InstancePathStep[] }): VoiceRun {
  const clip = (state.clips[item.clip] ??= { instances: {} });
  const entry = (clip.instances[instanceKey(item.path)] ??= { voices: {} });
  return (entry.voices[item.voice] ??= { playing: true, core: null, channels: {} });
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
  const run = runOf(state, item);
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

function loopCore(core: RunCore | null): Extract<RunCore, { type: "loop" }> {
  return core?.type === "loop" ? core : { type: "loop", iteration: null, count: null, slots: [] };
}

function playhead(position: number, rate: number, audibleIn: number, arrival: number): Playhead {
  return { position, rate, audibleAt: arrival + audibleIn * 1000 };
}

// The core after a reading that sets it, or the same core when the reading changes nothing.
function nextCore(core: RunCore | null, reading: ProcessReading, arrival: number): RunCore | null {
  switch (reading.type) {
    case "audio_position":
      return { type: "audio", playhead: playhead(reading.frame, reading.rate, reading.audible_in, arrival) };
    case "notes_beat_position":
    case "timeline_beat_position":
      return {
        type: reading.type === "notes_beat_position" ? "notes" : "timeline",
        playhead: playhead(reading.beats, reading.rate, reading.audible_in, arrival),
      };
    case "sequence_stage":
      return { type: "sequence", stage: reading.stage };
    case "choice_option":
      return { type: "choice", option: reading.option };
    case "stack_layer_playing": {
      const layer = reading.layer;
      if (layer === null || !Number.isInteger(layer) || layer < 0) return core;
      const layers = core?.type === "stack" ? [...core.layers] : [];
      while (layers.length <= layer) layers.push(false);
      layers[layer] = reading.playing;
      return { type: "stack", layers };
    }
    case "loop_iteration": {
      const previous = loopCore(core);
      return { type: "loop", iteration: reading.iteration, count: previous.count, slots: previous.slots };
    }
    case "loop_count": {
      const previous = loopCore(core);
      return { type: "loop", iteration: previous.iteration, count: reading.count, slots: previous.slots };
    }
    case "loop_slot_iteration": {
      const slot = reading.slot;
      if (!Number.isInteger(slot) || slot < 0) return core;
      const previous = loopCore(core);
      if (core === previous && previous.slots[slot] === reading.iteration) return core;
      const slots = [...previous.slots];
      while (slots.length <= slot) slots.push(null);
      slots[slot] = reading.iteration;
      return { type: "loop", iteration: previous.iteration, count: previous.count, slots };
    }
    default:
      return core;
  }
}

// A channel entry built afresh for one snapshot, and which of its devices are fresh copies already.
interface ChannelChange {
  levels: ChannelLevels;
  copiedDevices: Set<StepId>;
}

// What one snapshot's readings do to one run, gathered before anything is written.
interface RunChange {
  clip: ClipId;
  key: string;
  voice: VoiceId;
  // Undefined when the readings create the run.
  run: VoiceRun | undefined;
  playing: boolean;
  core: RunCore | null;
  channels: Map<ChannelId, ChannelChange>;
}

function channelChange(change: RunChange, channel: ChannelId): ChannelChange {
  let found = change.channels.get(channel);
  if (found === undefined) {
    found = { levels: new ChannelEntry(change.run?.channels[channel]), copiedDevices: new Set() };
    change.channels.set(channel, found);
  }
  return found;
}

function deviceChange(change: RunChange, channel: ChannelId, step: StepId): DeviceLevels {
  const { levels, copiedDevices } = channelChange(change, channel);
  const old = levels.devices[step];
  if (old !== undefined && copiedDevices.has(step)) return old;
  const device: DeviceLevels = old
    ? { ...old, meters: { ...old.meters } }
    : { values: [], peak: [], meters: {}, notes: null };
  levels.devices[step] = device;
  copiedDevices.add(step);
  return device;
}

// Applies one snapshot's readings in order: each touched channel entry is built afresh, with its touched
// devices, and written once; untouched channels and devices and an unchanged core keep their identity.
// `current` is `state` to read from: the store passes its raw object beneath the draft it writes through,
// so that gathering pays no proxy.
export function applyReadings(
  state: ProcessState,
  items: readonly ProcessReadingItem[],
  context: ApplyContext,
  current: ProcessState = state,
): void {
  const changes = new Map<ClipId, Map<string, Map<VoiceId, RunChange>>>();
  for (const item of items) {
    const preview = context.previewVoices.has(item.voice);
    if (!preview && current.voices[item.voice] === undefined) continue;
    const reading = item.reading;
    if (preview && !levelReadings.has(reading.type)) continue;
    let byKey = changes.get(item.clip);
    if (byKey === undefined) changes.set(item.clip, (byKey = new Map()));
    const key = instanceKey(item.path);
    let byVoice = byKey.get(key);
    if (byVoice === undefined) byKey.set(key, (byVoice = new Map()));
    let change = byVoice.get(item.voice);
    if (change === undefined) {
      const run = current.clips[item.clip]?.instances[key]?.voices[item.voice];
      const core = run ? run.core : null;
      change = { clip: item.clip, key, voice: item.voice, run, playing: !preview, core, channels: new Map() };
      byVoice.set(item.voice, change);
    }
    switch (reading.type) {
      case "channel_input":
        channelChange(change, reading.channel).levels.inputRms = reading.values;
        break;
      case "channel_input_peak":
        channelChange(change, reading.channel).levels.inputPeak = reading.values;
        break;
      case "channel_rms":
        channelChange(change, reading.channel).levels.rms = reading.values;
        break;
      case "channel_peak":
        channelChange(change, reading.channel).levels.peak = reading.values;
        break;
      case "channel_input_notes":
        channelChange(change, reading.channel).levels.inputNotes = reading.activity;
        break;
      case "channel_notes":
        channelChange(change, reading.channel).levels.notes = reading.activity;
        break;
      case "device_data":
        deviceChange(change, reading.channel, reading.step).values = reading.values;
        break;
      case "device_peak":
        deviceChange(change, reading.channel, reading.step).peak = reading.values;
        break;
      case "device_meter":
        deviceChange(change, reading.channel, reading.step).meters[reading.meter] = reading.value;
        break;
      case "device_notes":
        deviceChange(change, reading.channel, reading.step).notes = reading.activity;
        break;
      default:
        change.core = nextCore(change.core, reading, context.arrival);
    }
  }
  for (const byKey of changes.values()) {
    for (const byVoice of byKey.values()) {
      for (const change of byVoice.values()) writeRun(state, change);
    }
  }
}

function writeRun(state: ProcessState, change: RunChange): void {
  const clip = (state.clips[change.clip] ??= { instances: {} });
  const entry = (clip.instances[change.key] ??= { voices: {} });
  const run = entry.voices[change.voice];
  if (run === undefined) {
    const channels: Record<ChannelId, ChannelLevels> = {};
    for (const [channel, { levels }] of change.channels) channels[channel] = levels;
    entry.voices[change.voice] = { playing: change.playing, core: change.core, channels };
    return;
  }
  if (run.core !== change.core) run.core = change.core;
  if (change.channels.size === 0) return;
  const channels = run.channels;
  for (const [channel, { levels }] of change.channels) channels[channel] = levels;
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
