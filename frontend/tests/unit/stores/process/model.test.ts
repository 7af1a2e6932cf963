import { describe, expect, it } from "vitest";
import type { ProcessReading } from "../../../../src/backend/protocol/process";
import {
  applyEngineUpdate,
  applyEvent,
  applyReadings,
  initialProcessState,
  instanceKey,
  type ApplyContext,
  type ProcessState,
  type VoiceRun,
} from "../../../../src/stores/process/model";
import { engineState, eventItem, notes, readingItem } from "../../../support/process_builder";

const project = "project-1";
const normal = 1;
const preview = 2;
const unknown = 3;

function setup(): { state: ProcessState; context: ApplyContext; previews: Set<number> } {
  const state = initialProcessState(project, engineState({ project }));
  const previews = new Set<number>();
  applyEngineUpdate(state, project, { type: "voice_started", id: normal, clip: "clip", preview: false }, previews);
  applyEngineUpdate(state, project, { type: "voice_started", id: preview, clip: "clip", preview: true }, previews);
  return { state, previews, context: { previewVoices: previews, arrival: 1000, wallNow: () => 50_000 } };
}

function run(state: ProcessState, key: string, voice: number, clip = "clip"): VoiceRun | undefined {
  return state.clips[clip]?.instances[key]?.voices[voice];
}

function read(state: ProcessState, context: ApplyContext, reading: ProcessReading, key = "", voice = normal): void {
  applyReadings(state, [readingItem(voice, "clip", key, reading)], context);
}

describe("instanceKey", () => {
  it.each([
    ["the clip's own voice", [], ""],
    ["one instance", [{ instance_id: "a" }], "a"],
    ["a null slot", [{ instance_id: "a", slot: null }], "a"],
    [
      "slots, the zero slot included",
      [{ instance_id: "a", slot: 0 }, { instance_id: "b" }, { instance_id: "c", slot: 3 }],
      "a:0/b/c:3",
    ],
  ])("%s", (_name, steps, expected) => {
    expect(instanceKey(steps)).toBe(expected);
  });
});

describe("applying readings", () => {
  const levels = [0.25, 0.5];
  const activity = notes([[60, 0.8, true]]);
  const device = (r: VoiceRun) => r.channels["ch"]?.devices["s"];
  it.each<[ProcessReading, (run: VoiceRun) => unknown, unknown]>([
    [{ type: "channel_input", channel: "ch", values: levels }, (r) => r.channels["ch"]?.inputRms, levels],
    [{ type: "channel_input_peak", channel: "ch", values: levels }, (r) => r.channels["ch"]?.inputPeak, levels],
    [{ type: "channel_rms", channel: "ch", values: levels }, (r) => r.channels["ch"]?.rms, levels],
    [{ type: "channel_peak", channel: "ch", values: [null, 1] }, (r) => r.channels["ch"]?.peak, [null, 1]],
    [{ type: "device_data", channel: "ch", step: "s", values: levels }, (r) => device(r)?.values, levels],
    [{ type: "device_peak", channel: "ch", step: "s", values: levels }, (r) => device(r)?.peak, levels],
    [{ type: "device_meter", channel: "ch", step: "s", meter: "gr", value: -3 }, (r) => device(r)?.meters, { gr: -3 }],
    [{ type: "channel_input_notes", channel: "ch", activity }, (r) => r.channels["ch"]?.inputNotes, activity],
    [{ type: "channel_notes", channel: "ch", activity }, (r) => r.channels["ch"]?.notes, activity],
    [{ type: "device_notes", channel: "ch", step: "s", activity }, (r) => device(r)?.notes, activity],
    [
      { type: "audio_position", frame: 4800, rate: 48000, audible_in: 0.25 },
      (r) => r.core,
      { type: "audio", playhead: { position: 4800, rate: 48000, audibleAt: 1250 } },
    ],
    [
      { type: "notes_beat_position", beats: 2, rate: 2, audible_in: 0.1 },
      (r) => r.core,
      { type: "notes", playhead: { position: 2, rate: 2, audibleAt: 1100 } },
    ],
    [
      { type: "timeline_beat_position", beats: 8, rate: 1.5, audible_in: 0 },
      (r) => r.core,
      { type: "timeline", playhead: { position: 8, rate: 1.5, audibleAt: 1000 } },
    ],
    [{ type: "sequence_stage", stage: 2 }, (r) => r.core, { type: "sequence", stage: 2 }],
    [{ type: "choice_option", option: null }, (r) => r.core, { type: "choice", option: null }],
    [
      { type: "stack_layer_playing", layer: 3, playing: true },
      (r) => r.core,
      { type: "stack", layers: [false, false, false, true] },
    ],
    [{ type: "stack_layer_playing", layer: null, playing: true }, (r) => r.core, null],
    [{ type: "loop_iteration", iteration: 4 }, (r) => r.core, { type: "loop", iteration: 4, count: null, slots: [] }],
    [{ type: "loop_count", count: 8 }, (r) => r.core, { type: "loop", iteration: null, count: 8, slots: [] }],
    [
      { type: "loop_slot_iteration", slot: 2, iteration: 1 },
      (r) => r.core,
      { type: "loop", iteration: null, count: null, slots: [null, null, 1] },
    ],
  ])("%j", (reading, take, expected) => {
    const { state, context } = setup();
    read(state, context, reading, "a/b:1");
    const created = run(state, "a/b:1", normal);
    expect(created?.playing).toBe(true);
    expect(created && take(created)).toEqual(expected);
  });

  it("keeps other channel and device fields when one is set", () => {
    const { state, context } = setup();
    read(state, context, { type: "channel_rms", channel: "ch", values: [0.1] });
    read(state, context, { type: "device_meter", channel: "ch", step: "s", meter: "gr", value: 1 });
    read(state, context, { type: "device_meter", channel: "ch", step: "s", meter: "env", value: 2 });
    read(state, context, { type: "channel_peak", channel: "ch", values: [0.9] });
    const channel = run(state, "", normal)?.channels["ch"];
    expect(channel?.rms).toEqual([0.1]);
    expect(channel?.peak).toEqual([0.9]);
    expect(channel?.devices["s"]?.meters).toEqual({ gr: 1, env: 2 });
  });

  it("builds stack layers on the previous ones and loop cores on the previous loop core", () => {
    const { state, context } = setup();
    read(state, context, { type: "stack_layer_playing", layer: 2, playing: true });
    read(state, context, { type: "stack_layer_playing", layer: 0, playing: true });
    read(state, context, { type: "stack_layer_playing", layer: 2, playing: false });
    expect(run(state, "", normal)?.core).toEqual({ type: "stack", layers: [true, false, false] });

    read(state, context, { type: "loop_count", count: 4 });
    read(state, context, { type: "loop_slot_iteration", slot: 1, iteration: 3 });
    read(state, context, { type: "loop_iteration", iteration: 2 });
    read(state, context, { type: "loop_slot_iteration", slot: 0, iteration: 2 });
    expect(run(state, "", normal)?.core).toEqual({ type: "loop", iteration: 2, count: 4, slots: [2, 3] });
  });

  it("leaves the loop core as it is when a slot already holds the iteration", () => {
    const { state, context } = setup();
    read(state, context, { type: "loop_slot_iteration", slot: 1, iteration: 3 });
    const before = run(state, "", normal)?.core;
    read(state, context, { type: "loop_slot_iteration", slot: 1, iteration: 3 });
    expect(run(state, "", normal)?.core).toBe(before);
    read(state, context, { type: "loop_slot_iteration", slot: 1, iteration: 4 });
    expect(run(state, "", normal)?.core).not.toBe(before);
    expect(before).toEqual({ type: "loop", iteration: null, count: null, slots: [null, 3] });
  });

  it("ignores a voice that is neither listed nor a preview voice", () => {
    const { state, context } = setup();
    read(state, context, { type: "channel_rms", channel: "ch", values: [1] }, "", unknown);
    applyEvent(state, eventItem(unknown, "clip", "", "stream_failed"), context);
    expect(state.clips).toEqual({});
    expect(state.streamHealth).toEqual({});
  });

  it("takes only level and note readings of a preview voice, on a run that does not play", () => {
    const { state, context } = setup();
    read(state, context, { type: "audio_position", frame: 1, rate: 1, audible_in: 0 }, "", preview);
    applyEvent(state, eventItem(preview, "clip", "", "stream_starved"), context);
    expect(state.clips).toEqual({});
    expect(state.streamHealth).toEqual({});

    read(state, context, { type: "channel_rms", channel: "ch", values: [0.3] }, "", preview);
    read(state, context, { type: "audio_position", frame: 1, rate: 1, audible_in: 0 }, "", preview);
    expect(run(state, "", preview)).toMatchObject({ playing: false, core: null, channels: { ch: { rms: [0.3] } } });
  });
});

describe("applying events", () => {
  it("counts stream conditions with the wall-clock time of the latest", () => {
    const { state, context } = setup();
    applyEvent(state, eventItem(normal, "clip", "a", "stream_starved"), context);
    applyEvent(state, eventItem(normal, "clip", "a", "stream_starved"), { ...context, wallNow: () => 60_000 });
    applyEvent(state, eventItem(normal, "clip", "a", "stream_lane_exhausted"), context);
    expect(state.streamHealth["clip"]).toEqual({
      counts: { starved: 2, failed: 0, exhausted: 1 },
      starvedAt: 60_000,
      exhaustedAt: 50_000,
    });
  });

  it("creates a run on instance_started and stops it on instance_stopped_playing", () => {
    const { state, context } = setup();
    applyEvent(state, eventItem(normal, "clip", "a", "instance_started"), context);
    expect(run(state, "a", normal)).toEqual({ playing: true, core: null, channels: {} });
    applyEvent(state, eventItem(normal, "clip", "a", "instance_stopped_playing"), context);
    expect(run(state, "a", normal)?.playing).toBe(false);
  });

  it.each([
    ["the empty key ends every instance", "", []],
    ["an instance ends its slots and the instances inside it", "a", ["", "x"]],
    [
      "a key ends itself and what lies below it, not a key it is only a text prefix of",
      "a/b",
      ["", "a", "a:1", "a/bc", "x"],
    ],
    ["a slot ends only that slot", "a:1", ["", "a", "a/b", "a/b/c", "a/bc", "x"]],
  ])("instance_ended: %s", (_name, ended, left) => {
    const { state, context } = setup();
    const keys = ["", "a", "a:1", "a/b", "a/b/c", "a/bc", "x"];
    for (const key of keys) applyEvent(state, eventItem(normal, "clip", key, "instance_started"), context);
    // Another voice in the ended instance keeps its entry.
    read(state, context, { type: "channel_rms", channel: "ch", values: [1] }, "a/b", preview);
    applyEvent(state, eventItem(normal, "clip", ended, "instance_ended"), context);
    const kept = Object.keys(state.clips["clip"]?.instances ?? {}).filter((key) => run(state, key, normal));
    expect(kept.sort()).toEqual([...left].sort());
    expect(run(state, "a/b", preview)?.channels["ch"]?.rms).toEqual([1]);
  });

  it("removes instance entries that instance_ended leaves without voices", () => {
    const { state, context } = setup();
    applyEvent(state, eventItem(normal, "clip", "a", "instance_started"), context);
    applyEvent(state, eventItem(normal, "clip", "a", "instance_ended"), context);
    expect(state.clips["clip"]?.instances).toEqual({});
  });
});

describe("applying engine updates", () => {
  it("follows the active project, keeping load failures only while it is active", () => {
    const state = initialProcessState(project, engineState({ project, load_failures: ["broken"] }));
    const previews = new Set<number>();
    expect(state).toMatchObject({ active: true, engineSampleRate: 48000, loadFailures: ["broken"] });

    applyEngineUpdate(state, project, { type: "load_failures_changed", project: "other", failures: ["x"] }, previews);
    expect(state.loadFailures).toEqual(["broken"]);
    applyEngineUpdate(state, project, { type: "load_failures_changed", project, failures: ["y"] }, previews);
    expect(state.loadFailures).toEqual(["y"]);

    const error = { message: "The device is gone", remedy: "use_system_default_device" as const };
    const inactive = { type: "active_project_changed", project: "other", sample_rate: 44100, error } as const;
    applyEngineUpdate(state, project, inactive, previews);
    expect(state).toMatchObject({ active: false, engineSampleRate: 44100, engineError: error, loadFailures: [] });
    applyEngineUpdate(state, project, { type: "pending_sample_rate_changed" }, previews);
    expect(state).toMatchObject({ active: false, engineSampleRate: 44100 });

    const other = engineState({ project: "other", load_failures: ["x"] });
    expect(initialProcessState(project, other).loadFailures).toEqual([]);
  });

  it("voice_ended forgets the voice everywhere and ends its preview status", () => {
    const { state, context, previews } = setup();
    applyEngineUpdate(state, project, { type: "voice_started", id: 5, clip: "other", preview: false }, previews);
    state.voiceParams[normal] = { 0: { type: "bool", value: true } };
    for (const key of ["", "a", "a/b"]) read(state, context, { type: "channel_rms", channel: "ch", values: [1] }, key);
    read(state, context, { type: "channel_rms", channel: "ch", values: [1] }, "a", preview);
    applyReadings(state, [readingItem(5, "other", "a", { type: "channel_rms", channel: "ch", values: [1] })], context);

    applyEngineUpdate(state, project, { type: "voice_ended", id: normal }, previews);
    applyEngineUpdate(state, project, { type: "voice_ended", id: preview }, previews);
    expect(state.voices).toEqual({ 5: "other" });
    expect(state.voiceParams).toEqual({});
    expect(state.clips["clip"]?.instances).toEqual({});
    expect(Object.keys(state.clips["other"]?.instances ?? {})).toEqual(["a"]);
    expect(previews.has(preview)).toBe(false);
    read(state, context, { type: "channel_rms", channel: "ch", values: [1] }, "", preview);
    expect(state.clips["clip"]?.instances).toEqual({});
  });
});
