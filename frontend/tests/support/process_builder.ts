// Process snapshots, their items and engine states for process store tests.
import type { AudioEngineState } from "../../src/backend/protocol/answers";
import type {
  InstancePathStep,
  NoteActivity,
  ProcessEvent,
  ProcessEventItem,
  ProcessReading,
  ProcessReadingItem,
  ProcessSnapshot,
} from "../../src/backend/protocol/process";

// An instance path from "a/b:2" (the instance key's own notation); "" is the clip's own voice.
export function path(key: string): InstancePathStep[] {
  if (key === "") return [];
  return key.split("/").map((part) => {
    const [instance_id, slot] = part.split(":");
    const id = instance_id ?? "";
    return slot === undefined ? { instance_id: id } : { instance_id: id, slot: Number(slot) };
  });
}

export function eventItem(voice: number, clip: string, key: string, event: ProcessEvent["type"]): ProcessEventItem {
  return { voice, clip, path: path(key), event: { type: event } };
}

export function readingItem(voice: number, clip: string, key: string, reading: ProcessReading): ProcessReadingItem {
  return { voice, clip, path: path(key), reading };
}

export function snapshot(
  sequence: number,
  readings: ProcessReadingItem[] = [],
  events: ProcessEventItem[] = [],
): ProcessSnapshot {
  return { sequence, events, readings };
}

export function notes(
  pitches: [pitch: number, velocity: number, onset: boolean][],
  edges: Partial<Pick<NoteActivity, "below" | "above">> = {},
): NoteActivity {
  return {
    pitches: pitches.map(([pitch, velocity, onset]) => ({ pitch, velocity, onset })),
    below: edges.below ?? null,
    above: edges.above ?? null,
  };
}

export function engineState(fields: Partial<AudioEngineState> = {}): AudioEngineState {
  return {
    project: null,
    voice_count: 0,
    sample_rate: 48000,
    buffer_size: 256,
    error: null,
    pending_sample_rate: null,
    load_failures: [],
    ...fields,
  };
}
