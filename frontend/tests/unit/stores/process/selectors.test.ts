import { describe, expect, it } from "vitest";
import type { ProcessReading } from "../../../../src/backend/protocol/process";
import {
  applyEngineUpdate,
  applyEvent,
  applyReadings,
  initialProcessState,
  type ProcessState,
} from "../../../../src/stores/process/model";
import {
  createProcessSelectors,
  elementwiseMax,
  matchesInstanceFilter,
  mergeNoteActivity,
  type InstanceFilter,
} from "../../../../src/stores/process/selectors";
import { engineState, eventItem, notes, readingItem } from "../../../support/process_builder";

describe("matchesInstanceFilter", () => {
  it.each<[string, string, InstanceFilter | undefined, boolean]>([
    ["no filter matches the clip's own voice", "", undefined, true],
    ["an empty filter matches everything", "a/b", [], true],
    ["an identifier matches its part", "a", ["a"], true],
    ["an identifier matches any slot of it", "a:3", ["a"], true],
    ["an identifier is not a text prefix", "ab", ["a"], false],
    ["the filter matches the key's last parts", "x/a/b:1", ["a", "b"], true],
    ["in order", "x/b/a", ["a", "b"], false],
    ["a key shorter than the filter", "b", ["a", "b"], false],
    ["the empty key against an identifier", "", ["a"], false],
    ["a pair matches a listed slot", "a:2", [{ instance: "a", slots: [1, 2] }], true],
    ["a pair refuses another slot", "a:3", [{ instance: "a", slots: [1, 2] }], false],
    ["a pair refuses the part without a slot", "a", [{ instance: "a", slots: [1] }], false],
    ["a pair without slots matches nothing", "a:1", [{ instance: "a", slots: [] }], false],
    ["mixed segments", "root/a:1/b", [{ instance: "a", slots: [1] }, "b"], true],
  ])("%s", (_name, key, filter, expected) => {
    expect(matchesInstanceFilter(key, filter)).toBe(expected);
  });
});

describe("elementwiseMax", () => {
  it.each<[string, (number | null)[][], number[]]>([
    ["no lists", [], [0]],
    ["only empty lists", [[], []], [0]],
    ["uneven lists", [[0.5], [0.2, 0.7]], [0.5, 0.7]],
    ["missing and null values count as 0", [[-1, null], [-2]], [0, 0]],
    ["one list", [[0.1, 0.3, 0.2]], [0.1, 0.3, 0.2]],
  ])("%s", (_name, lists, expected) => {
    expect(elementwiseMax(lists)).toEqual(expected);
  });
});

describe("mergeNoteActivity", () => {
  it("merges pitches in ascending order, shared pitches taking the larger velocity and either onset", () => {
    const a = notes([[60, 0.5, false], [64, 0.9, false], [70, 0.2, true]], { below: { velocity: 0.3, onset: false } });
    const b = notes([[58, 0.4, true], [64, 0.6, true]], {
      below: { velocity: 0.7, onset: true },
      above: { velocity: 0.1, onset: false },
    });
    expect(mergeNoteActivity(a, b)).toEqual(
      notes([[58, 0.4, true], [60, 0.5, false], [64, 0.9, true], [70, 0.2, true]], {
        below: { velocity: 0.7, onset: true },
        above: { velocity: 0.1, onset: false },
      }),
    );
    expect(mergeNoteActivity(notes([]), notes([]))).toEqual(notes([]));
  });
});

describe("process selectors", () => {
  const project = "project-1";

  function state(): ProcessState {
    const built = initialProcessState(project, engineState({ project, sample_rate: 44100 }));
    const previews = new Set<number>();
    for (const id of [1, 2, 3]) {
      applyEngineUpdate(built, project, { type: "voice_started", id, clip: "clip", preview: false }, previews);
    }
    applyEngineUpdate(built, project, { type: "voice_started", id: 9, clip: "clip", preview: true }, previews);
    const context = { previewVoices: previews, arrival: 500, wallNow: () => 0 };
    const read = (voice: number, key: string, reading: ProcessReading) =>
      applyReadings(built, [readingItem(voice, "clip", key, reading)], context);
    read(1, "a:0", { type: "channel_rms", channel: "ch", values: [0.5] });
    read(2, "a:1", { type: "channel_rms", channel: "ch", values: [0.2, 0.7] });
    read(9, "b", { type: "channel_rms", channel: "ch", values: [0.9, 0.9, 0.9] });
    read(1, "a:0", { type: "device_meter", channel: "ch", step: "s", meter: "gr", value: -6 });
    read(2, "a:1", { type: "device_meter", channel: "ch", step: "s", meter: "gr", value: -2 });
    read(1, "a:0", { type: "channel_notes", channel: "ch", activity: notes([[60, 0.5, false]]) });
    read(2, "a:1", { type: "channel_notes", channel: "ch", activity: notes([[62, 0.5, true]]) });
    read(1, "a:0", { type: "audio_position", frame: 100, rate: 48000, audible_in: 0.5 });
    read(2, "a:1", { type: "audio_position", frame: 200, rate: 48000, audible_in: 0 });
    read(3, "", { type: "sequence_stage", stage: 1 });
    read(3, "c", { type: "loop_iteration", iteration: null });
    applyEvent(built, eventItem(2, "clip", "a:1", "instance_stopped_playing"), context);
    return built;
  }

  it("gathers levels of every voice, preview voices included, and their maxima", () => {
    const selectors = createProcessSelectors(state());
    expect(selectors.rms("clip", "ch")).toEqual([[0.5], [0.2, 0.7], [0.9, 0.9, 0.9]]);
    expect(selectors.maxRms("clip", "ch", ["a"])).toEqual([0.5, 0.7]);
    expect(selectors.maxRms("clip", "ch", [{ instance: "a", slots: [1] }])).toEqual([0.2, 0.7]);
    expect(selectors.maxChannelPeak("clip", "ch")).toEqual([0]);
    expect(selectors.maxRms("other", "ch")).toEqual([0]);
    expect(selectors.maxDeviceMeter("clip", "ch", "s", "gr")).toBe(-2);
    expect(selectors.maxDeviceMeter("clip", "ch", "s", "env")).toBeUndefined();
    expect(selectors.channelNotes("clip", "ch")).toEqual(notes([[60, 0.5, false], [62, 0.5, true]]));
    expect(selectors.channelNotes("clip", "ch", ["b"])).toBeUndefined();
  });

  it("takes playheads, stages and loop runs only from runs that play", () => {
    const selectors = createProcessSelectors(state());
    expect(selectors.audioPlayheads("clip")).toEqual([{ key: "1@a:0", position: 100, rate: 48000, audibleAt: 1000 }]);
    expect(selectors.sequenceStages("clip")).toEqual([1]);
    expect(selectors.loopRuns("clip")).toEqual([]);
    expect(selectors.playing("clip", ["a"])).toBe(true);
    expect(selectors.playing("clip", [{ instance: "a", slots: [1] }])).toBe(false);
    expect(selectors.playing("clip", ["b"])).toBe(false);
    expect(selectors.playingInstanceCount("clip")).toBe(3);
    expect(selectors.voice_count()).toBe(3);
  });

  it("gives the sample rate only while the project is active", () => {
    const active = state();
    expect(createProcessSelectors(active).sampleRate()).toBe(44100);
    active.active = false;
    expect(createProcessSelectors(active).sampleRate()).toBeNull();
  });
});
