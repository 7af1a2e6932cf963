// Applying one frame's process snapshot against parsing its text: a busy project of 32 voices, each with 8
// stereo channels of 10 devices reporting every level, meter and note reading.
import { bench, describe } from "vitest";
import type { NoteActivity, ProcessReadingItem, ProcessSnapshot } from "../../../src/backend/protocol/process";
import { createProcessStore } from "../../../src/stores/process/process_store";

const voices = 32;
const channels = 8;
const devices = 10;
const project = "project";

function snapshotText(sequence: number, level: number): string {
  const readings: ProcessReadingItem[] = [];
  const activity: NoteActivity = {
    pitches: [
      { pitch: 60, velocity: level, onset: false },
      { pitch: 64, velocity: level, onset: true },
    ],
    below: null,
    above: { velocity: level, onset: false },
  };
  for (let voice = 0; voice < voices; voice += 1) {
    const path = [{ instance_id: `instance-${voice % 4}`, slot: voice % 3 }];
    const item = (reading: ProcessReadingItem["reading"]) => readings.push({ voice, clip: "clip", path, reading });
    for (let c = 0; c < channels; c += 1) {
      const channel = `channel-${c}`;
      const values = [level, level / 2];
      item({ type: "channel_input", channel, values });
      item({ type: "channel_input_peak", channel, values });
      item({ type: "channel_rms", channel, values });
      item({ type: "channel_peak", channel, values });
      item({ type: "channel_input_notes", channel, activity });
      item({ type: "channel_notes", channel, activity });
      for (let d = 0; d < devices; d += 1) {
        const step = `step-${d}`;
        item({ type: "device_data", channel, step, values });
        item({ type: "device_peak", channel, step, values });
        item({ type: "device_meter", channel, step, meter: "gain_reduction", value: -level });
        item({ type: "device_notes", channel, step, activity });
      }
    }
  }
  const snapshot: ProcessSnapshot = { sequence, events: [], readings };
  return JSON.stringify(snapshot);
}

const texts = [snapshotText(1, 0.25), snapshotText(2, 0.5)];
// Two snapshots of different values, taken in turn, so every apply writes new values.
const parsed = texts.map((text) => JSON.parse(text) as ProcessSnapshot);
const store = createProcessStore(project, {
  project,
  voice_count: voices,
  sample_rate: 48000,
  buffer_size: 256,
  error: null,
  pending_sample_rate: null,
  load_failures: [],
});
for (let voice = 0; voice < voices; voice += 1) {
  store.applyEngineUpdate({ type: "voice_started", id: voice, clip: "clip", preview: false });
}
for (const snapshot of parsed) store.applySnapshots([{ snapshot, arrival: 0 }]);

let turn = 0;

describe("process snapshot", () => {
  bench("apply snapshot baseline", () => {
    turn = 1 - turn;
    JSON.parse(texts[turn] as string);
  });

  bench("apply snapshot", () => {
    turn = 1 - turn;
    store.applySnapshots([{ snapshot: parsed[turn] as ProcessSnapshot, arrival: turn }]);
  });
});
