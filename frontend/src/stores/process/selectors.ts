// What views read of the process state. Every selector reads the store as it runs, so it is reactive inside
// a tracking scope; gathering helpers take a plain state too, for tests.
import type { NoteActivity, NoteActivityEdge, NoteActivityPitch, ReadingValues } from "../../backend/protocol/process";
import type { ChannelId, ClipId, InstanceId, StepId } from "../../backend/protocol/values";
import type { ChannelLevels, DeviceLevels, Playhead, ProcessState, RunCore, VoiceRun } from "./model";
import type { StreamHealth } from "./stream_health";

// An instance identifier matches any of its slots; a pair matches the listed slots only.
export type InstanceFilterSegment = InstanceId | { instance: InstanceId; slots: number[] };
export type InstanceFilter = InstanceFilterSegment[];

function segmentMatches(segment: InstanceFilterSegment, part: string): boolean {
  if (typeof segment === "string") return part === segment || part.startsWith(`${segment}:`);
  return segment.slots.some((slot) => part === `${segment.instance}:${slot}`);
}

// Whether the key's last parts match the filter's segments in order; no filter matches every key.
export function matchesInstanceFilter(key: string, filter: InstanceFilter | undefined): boolean {
  if (filter === undefined) return true;
  const parts = key.split("/");
  const offset = parts.length - filter.length;
  if (offset < 0) return false;
  return filter.every((segment, index) => segmentMatches(segment, parts[offset + index] ?? ""));
}

// The largest value at each index, missing values counting as 0; [0] when there is nothing to compare.
export function elementwiseMax(lists: ReadingValues[]): number[] {
  const length = Math.max(0, ...lists.map((list) => list.length));
  if (length === 0) return [0];
  const result = new Array<number>(length).fill(0);
  for (const list of lists) {
    for (let index = 0; index < list.length; index += 1) {
      const value = list[index] ?? 0;
      if (value > (result[index] ?? 0)) result[index] = value;
    }
  }
  return result;
}

function mergeEdge(a: NoteActivityEdge | null, b: NoteActivityEdge | null): NoteActivityEdge | null {
  if (a === null) return b;
  if (b === null) return a;
  return { velocity: Math.max(a.velocity, b.velocity), onset: a.onset || b.onset };
}

// Pitches by ascending pitch; a pitch in both takes the larger velocity and an onset when either has one.
export function mergeNoteActivity(a: NoteActivity, b: NoteActivity): NoteActivity {
  const pitches: NoteActivityPitch[] = [];
  let i = 0;
  let j = 0;
  while (i < a.pitches.length || j < b.pitches.length) {
    const left = a.pitches[i];
    const right = b.pitches[j];
    if (right === undefined || (left !== undefined && left.pitch < right.pitch)) {
      pitches.push(left as NoteActivityPitch);
      i += 1;
    } else if (left === undefined || right.pitch < left.pitch) {
      pitches.push(right);
      j += 1;
    } else {
      const velocity = Math.max(left.velocity, right.velocity);
      pitches.push({ pitch: left.pitch, velocity, onset: left.onset || right.onset });
      i += 1;
      j += 1;
    }
  }
  return { pitches, below: mergeEdge(a.below, b.below), above: mergeEdge(a.above, b.above) };
}

function mergeAll(activities: (NoteActivity | null | undefined)[]): NoteActivity | undefined {
  let merged: NoteActivity | undefined;
  for (const activity of activities) {
    if (activity) merged = merged ? mergeNoteActivity(merged, activity) : activity;
  }
  return merged;
}

export interface FoundRun {
  voice: string;
  key: string;
  run: VoiceRun;
}

// Every voice run of the clip's matching instances; `playingOnly` keeps the runs that play.
export function gatherRuns(
  state: ProcessState,
  clip: ClipId,
  filter: InstanceFilter | undefined,
  playingOnly: boolean,
): FoundRun[] {
  const found: FoundRun[] = [];
  const instances = state.clips[clip]?.instances;
  if (!instances) return found;
  for (const [key, entry] of Object.entries(instances)) {
    if (!matchesInstanceFilter(key, filter)) continue;
    for (const [voice, run] of Object.entries(entry.voices)) {
      if (!playingOnly || run.playing) found.push({ voice, key, run });
    }
  }
  return found;
}

export interface KeyedPlayhead extends Playhead {
  // The voice and the instance key joined by "@".
  key: string;
}

export interface LoopRun {
  iteration: number;
  count: number | null;
  slots: (number | null)[];
}

export interface ProcessSelectors {
  voice_count(): number;
  // The engine's rate while this project is active, else null.
  sampleRate(): number | null;
  loadFailures(): unknown[];
  rms(clip: ClipId, channel: ChannelId, filter?: InstanceFilter): ReadingValues[];
  maxRms(clip: ClipId, channel: ChannelId, filter?: InstanceFilter): number[];
  maxChannelPeak(clip: ClipId, channel: ChannelId, filter?: InstanceFilter): number[];
  maxChannelInput(clip: ClipId, channel: ChannelId, filter?: InstanceFilter): number[];
  maxChannelInputPeak(clip: ClipId, channel: ChannelId, filter?: InstanceFilter): number[];
  deviceData(clip: ClipId, channel: ChannelId, step: StepId, filter?: InstanceFilter): ReadingValues[];
  maxDeviceData(clip: ClipId, channel: ChannelId, step: StepId, filter?: InstanceFilter): number[];
  maxDevicePeak(clip: ClipId, channel: ChannelId, step: StepId, filter?: InstanceFilter): number[];
  maxDeviceMeter(
    clip: ClipId,
    channel: ChannelId,
    step: StepId,
    meter: string,
    filter?: InstanceFilter,
  ): number | undefined;
  channelInputNotes(clip: ClipId, channel: ChannelId, filter?: InstanceFilter): NoteActivity | undefined;
  channelNotes(clip: ClipId, channel: ChannelId, filter?: InstanceFilter): NoteActivity | undefined;
  deviceNotes(clip: ClipId, channel: ChannelId, step: StepId, filter?: InstanceFilter): NoteActivity | undefined;
  audioPlayheads(clip: ClipId, filter?: InstanceFilter): KeyedPlayhead[];
  notesPlayheads(clip: ClipId, filter?: InstanceFilter): KeyedPlayhead[];
  timelinePlayheads(clip: ClipId, filter?: InstanceFilter): KeyedPlayhead[];
  sequenceStages(clip: ClipId, filter?: InstanceFilter): number[];
  stackLayersPlaying(clip: ClipId, filter?: InstanceFilter): boolean[][];
  choiceOptions(clip: ClipId, filter?: InstanceFilter): number[];
  loopRuns(clip: ClipId, filter?: InstanceFilter): LoopRun[];
  playingInstanceCount(clip: ClipId): number;
  playing(clip: ClipId, filter?: InstanceFilter): boolean;
  streamHealth(clip: ClipId): StreamHealth | undefined;
}

export function createProcessSelectors(state: ProcessState): ProcessSelectors {
  function channels(clip: ClipId, channel: ChannelId, filter: InstanceFilter | undefined): ChannelLevels[] {
    const found: ChannelLevels[] = [];
    for (const { run } of gatherRuns(state, clip, filter, false)) {
      const levels = run.channels[channel];
      if (levels) found.push(levels);
    }
    return found;
  }

  function devices(clip: ClipId, channel: ChannelId, step: StepId, filter: InstanceFilter | undefined): DeviceLevels[] {
    const found: DeviceLevels[] = [];
    for (const levels of channels(clip, channel, filter)) {
      const device = levels.devices[step];
      if (device) found.push(device);
    }
    return found;
  }

  function cores<T extends RunCore["type"], R>(
    clip: ClipId,
    filter: InstanceFilter | undefined,
    type: T,
    take: (core: Extract<RunCore, { type: T }>, found: FoundRun) => R | undefined,
  ): R[] {
    const taken: R[] = [];
    for (const found of gatherRuns(state, clip, filter, true)) {
      const core = found.run.core;
      if (core?.type !== type) continue;
      const value = take(core as Extract<RunCore, { type: T }>, found);
      if (value !== undefined) taken.push(value);
    }
    return taken;
  }

  function playheads(type: "audio" | "notes" | "timeline") {
    return (clip: ClipId, filter?: InstanceFilter): KeyedPlayhead[] =>
      cores(clip, filter, type, (core, found) => ({ key: `${found.voice}@${found.key}`, ...core.playhead }));
  }

  return {
    voice_count: () => Object.keys(state.voices).length,
    sampleRate: () => (state.active ? state.engineSampleRate : null),
    loadFailures: () => state.loadFailures,
    rms: (clip, channel, filter) => channels(clip, channel, filter).map((levels) => levels.rms),
    maxRms: (clip, channel, filter) => elementwiseMax(channels(clip, channel, filter).map((levels) => levels.rms)),
    maxChannelPeak: (clip, channel, filter) =>
      elementwiseMax(channels(clip, channel, filter).map((levels) => levels.peak)),
    maxChannelInput: (clip, channel, filter) =>
      elementwiseMax(channels(clip, channel, filter).map((levels) => levels.inputRms)),
    maxChannelInputPeak: (clip, channel, filter) =>
      elementwiseMax(channels(clip, channel, filter).map((levels) => levels.inputPeak)),
    deviceData: (clip, channel, step, filter) => devices(clip, channel, step, filter).map((device) => device.values),
    maxDeviceData: (clip, channel, step, filter) =>
      elementwiseMax(devices(clip, channel, step, filter).map((device) => device.values)),
    maxDevicePeak: (clip, channel, step, filter) =>
      elementwiseMax(devices(clip, channel, step, filter).map((device) => device.peak)),
    maxDeviceMeter(clip, channel, step, meter, filter) {
      let largest: number | undefined;
      for (const device of devices(clip, channel, step, filter)) {
        const value = device.meters[meter];
        if (value !== undefined && (largest === undefined || value > largest)) largest = value;
      }
      return largest;
    },
    channelInputNotes: (clip, channel, filter) =>
      mergeAll(channels(clip, channel, filter).map((levels) => levels.inputNotes)),
    channelNotes: (clip, channel, filter) => mergeAll(channels(clip, channel, filter).map((levels) => levels.notes)),
    deviceNotes: (clip, channel, step, filter) =>
      mergeAll(devices(clip, channel, step, filter).map((device) => device.notes)),
    audioPlayheads: playheads("audio"),
    notesPlayheads: playheads("notes"),
    timelinePlayheads: playheads("timeline"),
    sequenceStages: (clip, filter) => cores(clip, filter, "sequence", (core) => core.stage ?? undefined),
    stackLayersPlaying: (clip, filter) => cores(clip, filter, "stack", (core) => core.layers),
    choiceOptions: (clip, filter) => cores(clip, filter, "choice", (core) => core.option ?? undefined),
    loopRuns: (clip, filter) =>
      cores(clip, filter, "loop", (core) =>
        core.iteration === null ? undefined : { iteration: core.iteration, count: core.count, slots: core.slots },
      ),
    playingInstanceCount: (clip) => gatherRuns(state, clip, undefined, true).length,
    playing: (clip, filter) => gatherRuns(state, clip, filter, true).length > 0,
    streamHealth: (clip) => state.streamHealth[clip],
  };
}
