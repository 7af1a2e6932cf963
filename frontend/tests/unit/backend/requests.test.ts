// The requests the client builds, one example of each (every query scope and project query the front end
// sends, every mutation, every command), sent through the client and recorded as the shell receives them. The
// record is testdata/protocol/requests.json, which the back end's tests read through its request readers, so
// a request the back end would refuse fails there; this test fails when the file no longer matches.
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  clipboardContent,
  copyDevices,
  distributionChannel,
  mutateProject,
  sendCommand,
  sendMutation,
  sendQuery,
  sendVoiceParam,
  vessikVersion,
} from "../../../src/backend/client";
import type { AudioEngineCommand } from "../../../src/backend/protocol/command";
import type { Mutation } from "../../../src/backend/protocol/mutation";
import type { ProjectMutation, ProjectMutationAction } from "../../../src/backend/protocol/project_mutation";
import type { ProjectQuery, Query } from "../../../src/backend/protocol/query";
import type { ScalarValue } from "../../../src/backend/protocol/values";
import {
  installFakeBackend,
  ok,
  requestKind,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../support/fake_backend";

const fixture = fileURLToPath(new URL("../../../../testdata/protocol/requests.json", import.meta.url));

// Distinct, well-formed identifiers.
function id(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, "0")}`;
}
const project = id(1);
const clip = id(2);
const other = id(3);
const folder = id(4);
const asset = id(5);
const instance = id(6);
const input = id(7);
const modulator = id(8);
const channel = id(9);
const step = id(10);
const note = id(11);
const lane = id(12);

// The project queries the front end sends; "revision" and "input_path_name" it never does.
type SentProjectQuery = Exclude<ProjectQuery["action"], "revision" | "input_path_name">;
const projectQueries: { [A in Exclude<SentProjectQuery, "copy_devices" | "clipboard_content">]: ProjectQuery } = {
  document: { action: "document" },
  view_state: { action: "view_state" },
  path: { action: "path" },
  display_name: { action: "display_name" },
  is_dirty: { action: "is_dirty" },
  history: { action: "history" },
  diagnostics: { action: "diagnostics" },
  channel_upmixes: { action: "channel_upmixes" },
  clip_contexts: { action: "clip_contexts" },
  clip_timings: { action: "clip_timings" },
  handed_tempo: { action: "handed_tempo", clip },
  failed_asset_scans: { action: "failed_asset_scans" },
  audio_peaks: { action: "audio_peaks", asset, start: 0, duration: 48000, pixels: 300, normalize: true, channel: 1 },
};

const scopeQueries: { [S in Exclude<Query["scope"], "project" | "distribution_channel" | "vessik_version">]: Query } =
  {
    audio_engine: { scope: "audio_engine", query: { action: "state" } },
    asset: { scope: "asset", path: "/home/ada/Samples", query: { action: "audio_import" } },
    recents: { scope: "recents" },
    examples: { scope: "examples" },
    audio_extensions: { scope: "audio_extensions" },
    contexts: { scope: "contexts" },
    settings: { scope: "settings" },
    output_devices: { scope: "output_devices" },
  };

const otherMutations: Mutation[] = [
  { scope: "workspace", mutation: { action: "new_project" } },
  { scope: "workspace", mutation: { action: "open_project", path: "/home/ada/Song.corvane" } },
  { scope: "workspace", mutation: { action: "open_copy", path: "/usr/share/vessik/examples/Demo.corvane" } },
  { scope: "recents", mutation: { action: "clear" } },
  { scope: "recents", mutation: { action: "remove_unavailable" } },
  { scope: "audio_engine", mutation: { action: "activate_project", project } },
  { scope: "audio_engine", mutation: { action: "set_device_sample_rate", sample_rate: 48000 } },
  { scope: "settings", mutation: { action: "set_default_authors", authors: ["Ada Lovelace"] } },
  { scope: "settings", mutation: { action: "set_output_device", device: { id: "hw:0", name: "Speakers" } } },
  { scope: "settings", mutation: { action: "set_output_device", device: null } },
  { scope: "settings", mutation: { action: "set_buffer_size", size: 256 } },
  { scope: "settings", mutation: { action: "set_buffer_size", size: null } },
];

// The variants of the value types that the action examples below leave out, carried by the transaction.
const transactionMutations: ProjectMutation[] = [
  ...(["sequence", "choice", "loop", "stack", "notes", "timeline"] as const).map(
    (kind, n): ProjectMutation => ({
      action: "document_insert_new_clip",
      id: id(100 + n),
      args: { kind },
      parent: null,
      index: null,
    }),
  ),
  { action: "set_input_setting", clip, input, setting: { type: "bipolar", value: true } },
  { action: "set_input_setting", clip, input, setting: { type: "min", value: { type: "integer", value: -4 } } },
  { action: "set_input_setting", clip, input, setting: { type: "max", value: { type: "decimal", value: 2.5 } } },
  ...[
    { type: "bool", value: true },
    { type: "integer", value: 3 },
  ].map((value): ProjectMutation => ({
    action: "set_input_value",
    clip,
    target: { type: "core_input", input: "count" },
    value: value as ScalarValue,
  })),
  { action: "audio_set_load_mode", clip, load: { type: "in_memory" } },
  { action: "loop_set_mode", loop: clip, mode: { type: "forever" } },
  { action: "choice_set_mode", choice: clip, mode: { type: "selection" } },
  { action: "mixer_set_channel_data_type", clip, channel, data_type: { type: "notes" } },
  { action: "connect_channel", clip, source: { type: "instance_output", instance, output: "main" }, channel },
  { action: "document_remove_entries", entries: [{ type: "folder", id: folder }] },
];

const projectMutations: { [A in ProjectMutationAction]: Extract<ProjectMutation, { action: A }> } = {
  undo: { action: "undo" },
  redo: { action: "redo" },
  save_as: { action: "save_as", path: "/home/ada/Song.corvane" },
  transaction: { action: "transaction", description: "Add Clips", mutations: transactionMutations },
  import_asset: { action: "import_asset", id: asset, path: "/home/ada/Samples/kick.wav" },
  reload_asset: { action: "reload_asset", id: asset },
  document_insert_new_clip: {
    action: "document_insert_new_clip",
    id: clip,
    args: { kind: "audio", asset_id: asset },
    parent: folder,
    index: 0,
  },
  document_remove_entries: { action: "document_remove_entries", entries: [{ type: "clip", id: clip }] },
  document_insert_folder: { action: "document_insert_folder", id: folder, name: "Drums", parent: null, index: 2 },
  document_move_entries: {
    action: "document_move_entries",
    entries: [
      { type: "clip", id: clip },
      { type: "folder", id: folder },
    ],
    new_parent: null,
    index: null,
  },
  document_rename_folder: { action: "document_rename_folder", folder, name: "Percussion" },
  document_set_name: { action: "document_set_name", name: "Song" },
  document_set_authors: { action: "document_set_authors", authors: ["Ada Lovelace", "Alan Turing"] },
  document_set_description: { action: "document_set_description", description: "A first song." },
  document_set_sample_rate: { action: "document_set_sample_rate", sample_rate: "48000" },
  document_set_context_value: {
    action: "document_set_context_value",
    context: "tempo",
    value: { type: "decimal", value: 120 },
  },
  set_folder_expansion: { action: "set_folder_expansion", folder, expanded: true },
  clip_rename: { action: "clip_rename", clip, name: null },
  clip_set_description: { action: "clip_set_description", clip, description: "Four on the floor" },
  clip_set_color: { action: "clip_set_color", clip, color: { palette_index: 5 } },
  clip_set_public: { action: "clip_set_public", clip, public: true },
  audio_set_head_start: { action: "audio_set_head_start", clip, sample: 0 },
  audio_set_body_start: { action: "audio_set_body_start", clip, sample: 1024 },
  audio_set_tail_start: { action: "audio_set_tail_start", clip, sample: 44100 },
  audio_set_tail_end: { action: "audio_set_tail_end", clip, sample: 48000 },
  audio_set_load_mode: { action: "audio_set_load_mode", clip, load: { type: "stream", prefetch_ms: 250 } },
  notes_insert: {
    action: "notes_insert",
    clip,
    note,
    start_beats: 1.5,
    length_beats: 0.25,
    pitch: 60,
    velocity: 0.8,
  },
  notes_remove: { action: "notes_remove", clip, note },
  notes_move: { action: "notes_move", clip, note, start_beats: 2, pitch: 62.5 },
  notes_resize: { action: "notes_resize", clip, note, length_beats: 0.5 },
  notes_set_velocity: { action: "notes_set_velocity", clip, note, velocity: 1 },
  notes_set_body_length: { action: "notes_set_body_length", clip, beats: 16 },
  sequence_insert_stage: { action: "sequence_insert_stage", sequence: clip, clip: other, instance, index: 0 },
  sequence_remove_stage: { action: "sequence_remove_stage", sequence: clip, instance },
  sequence_move_stage: { action: "sequence_move_stage", sequence: clip, instance, index: 1 },
  choice_insert_option: { action: "choice_insert_option", choice: clip, clip: other, instance, index: 0 },
  choice_remove_option: { action: "choice_remove_option", choice: clip, instance },
  choice_move_option: { action: "choice_move_option", choice: clip, instance, index: 2 },
  choice_set_mode: { action: "choice_set_mode", choice: clip, mode: { type: "random" } },
  loop_set_mode: { action: "loop_set_mode", loop: clip, mode: { type: "count" } },
  loop_replace_child: { action: "loop_replace_child", loop: clip, child: other, instance },
  stack_insert_layer: { action: "stack_insert_layer", stack: clip, clip: other, instance, index: 0 },
  stack_remove_layer: { action: "stack_remove_layer", stack: clip, instance },
  stack_move_layer: { action: "stack_move_layer", stack: clip, instance, index: 1 },
  timeline_insert_lane: { action: "timeline_insert_lane", timeline: clip, lane, index: 0 },
  timeline_remove_lane: { action: "timeline_remove_lane", timeline: clip, lane },
  timeline_move_lane: { action: "timeline_move_lane", timeline: clip, lane, index: 3 },
  timeline_rename_lane: { action: "timeline_rename_lane", timeline: clip, lane, name: "Bass" },
  timeline_name_lane_after: { action: "timeline_name_lane_after", timeline: clip, lane, clip: other },
  timeline_set_body_length: { action: "timeline_set_body_length", timeline: clip, beats: 32 },
  timeline_place_clip: { action: "timeline_place_clip", timeline: clip, clip: other, instance, lane, beats: 4 },
  timeline_remove_item: { action: "timeline_remove_item", timeline: clip, instance },
  timeline_move_item: { action: "timeline_move_item", timeline: clip, instance, lane, beats: 8.5 },
  timeline_copy_item: { action: "timeline_copy_item", timeline: clip, instance, copy: id(13), lane, beats: 12 },
  insert_input: { action: "insert_input", clip, id: input, kind: "decimal", index: 0 },
  remove_input: { action: "remove_input", clip, input },
  move_input: { action: "move_input", clip, input, index: 1 },
  rename_input: { action: "rename_input", clip, input, name: "Cutoff" },
  set_input_description: { action: "set_input_description", clip, input, description: "Filter cutoff" },
  set_input_setting: {
    action: "set_input_setting",
    clip,
    input,
    setting: { type: "default", value: { type: "decimal", value: 0.5 } },
  },
  insert_modulator: { action: "insert_modulator", clip, id: modulator, kind: "lfo", index: 0 },
  remove_modulator: { action: "remove_modulator", clip, modulator },
  rename_modulator: { action: "rename_modulator", clip, modulator, name: "Wobble" },
  connect_source: {
    action: "connect_source",
    clip,
    source: { type: "input", input },
    target: { type: "instance_input", instance, input },
    mapping: { type: "number", depth: 0.5 },
  },
  disconnect_source: {
    action: "disconnect_source",
    clip,
    source: { type: "modulator", modulator },
    target: { type: "device_param", channel, step, param: "cutoff" },
  },
  set_modulation_mapping: {
    action: "set_modulation_mapping",
    clip,
    source: { type: "modulator", modulator },
    target: { type: "modulator_param", modulator, param: "rate" },
    mapping: { type: "bool" },
  },
  set_input_value: {
    action: "set_input_value",
    clip,
    target: { type: "core_input", input: "gain" },
    value: { type: "decimal", value: -6 },
  },
  set_input_base: {
    action: "set_input_base",
    clip,
    target: { type: "instance_context", instance, context: "tempo" },
    source: { type: "context", context: "tempo" },
  },
  clear_instance_context: { action: "clear_instance_context", clip, instance, context: "tempo" },
  clear_input_base: { action: "clear_input_base", clip, target: { type: "instance_input", instance, input } },
  mixer_insert_channel: {
    action: "mixer_insert_channel",
    clip,
    id: channel,
    name: null,
    index: 0,
    data_type: { type: "audio", value: "stereo" },
  },
  mixer_remove_channel: { action: "mixer_remove_channel", clip, channel },
  mixer_rename_channel: { action: "mixer_rename_channel", clip, channel, name: "Drums" },
  mixer_set_channel_data_type: {
    action: "mixer_set_channel_data_type",
    clip,
    channel,
    data_type: { type: "audio", value: "mono" },
  },
  mixer_insert_output: { action: "mixer_insert_output", clip, channel },
  mixer_remove_output: { action: "mixer_remove_output", clip, channel },
  mixer_insert_device: { action: "mixer_insert_device", clip, channel, kind: "to_stereo", index: 0, step },
  mixer_paste_devices: {
    action: "mixer_paste_devices",
    clip,
    channel,
    after: null,
    text: "devices",
    steps: [id(14), id(15)],
  },
  mixer_remove_step: { action: "mixer_remove_step", clip, channel, step },
  mixer_move_step: { action: "mixer_move_step", clip, channel, step, to_index: 2 },
  mixer_move_to_parent: { action: "mixer_move_to_parent", clip, channel, step, to_stereo: id(16) },
  mixer_set_step_bypassed: { action: "mixer_set_step_bypassed", clip, channel, step, bypassed: false },
  mixer_set_step_label: { action: "mixer_set_step_label", clip, channel, step, label: null },
  connect_channel: { action: "connect_channel", clip, source: { type: "core_output", output: "main" }, channel },
  disconnect_channel: { action: "disconnect_channel", clip, source: { type: "core_output", output: "main" }, channel },
  connect_instance_outputs: { action: "connect_instance_outputs", clip, instance },
};

const commands: { [A in AudioEngineCommand["action"]]: Extract<AudioEngineCommand, { action: A }> } = {
  trigger_clip: { action: "trigger_clip", clip },
  kill_voice: { action: "kill_voice", voice: 7 },
  kill_all_voices: { action: "kill_all_voices" },
  preview_input_value: {
    action: "preview_input_value",
    clip,
    target: { type: "device_param", channel, step, param: "gain" },
    phase: { type: "move", value: 0.75 },
  },
  preview_modulation_depth: {
    action: "preview_modulation_depth",
    clip,
    source: { type: "input", input },
    target: { type: "core_input", input: "pitch" },
    phase: { type: "cancel" },
  },
  set_voice_param: { action: "set_voice_param", voice: 7, index: 0, value: { type: "integer", value: 2 } },
  preview_note_on: { action: "preview_note_on", clip, key: 1, pitch: 64, velocity: 0.9 },
  preview_note_off: { action: "preview_note_off", clip, key: 1 },
};

let fake: FakeBackend;
beforeAll(() => {
  fake = installFakeBackend({ label: project });
  for (const action of Object.keys(projectQueries)) fake.onQuery(`project.${action}`, ok({ type: action }));
  for (const [scope, query] of Object.entries(scopeQueries)) {
    fake.onQuery(requestKind("query", query), ok({ type: scope }));
  }
  fake.onQuery("project.copy_devices", ok({ type: "clipboard_text", text: "devices" }));
  fake.onQuery("project.clipboard_content", ok({ type: "clipboard_content", content: { type: "foreign" } }));
  fake.onQuery("distribution_channel", ok({ type: "distribution_channel", channel: "alpha" }));
  fake.onQuery("vessik_version", ok({ type: "vessik_version", version: "0.22.0" }));
  for (const action of Object.keys(projectMutations)) {
    fake.onMutation(`project.${action}`, ok({ changed: true, revision: 1 }));
  }
  for (const mutation of otherMutations) {
    fake.onMutation(requestKind("mutate", mutation), ok({ changed: true, revision: null }));
  }
  for (const action of Object.keys(commands)) fake.onCommand(`audio_engine.${action}`, ok({ sent: true }));
});
afterAll(uninstallFakeBackend);

describe("the requests the client builds", () => {
  it("match the shared protocol fixture", async () => {
    for (const query of Object.values(projectQueries)) await sendQuery({ scope: "project", id: project, query });
    await copyDevices(project, clip, channel, [step, id(17)]);
    await clipboardContent(project, clip, channel, null, "devices");
    await clipboardContent(project, clip, channel, step, "devices");
    for (const query of Object.values(scopeQueries)) await sendQuery(query);
    await distributionChannel();
    await vessikVersion();
    for (const mutation of otherMutations) await sendMutation(mutation);
    for (const mutation of Object.values(projectMutations)) await mutateProject(project, mutation);
    for (const command of Object.values(commands)) {
      if (command.action === "set_voice_param") await sendVoiceParam(command.voice, command.index, command.value);
      else await sendCommand({ scope: "audio_engine", command });
    }

    const entries = fake.requests.map(({ command, kind, request }) => ({ command, kind, request }));
    const written = `${JSON.stringify(entries, null, 2)}\n`;
    let committed: string | undefined;
    try {
      committed = readFileSync(fixture, "utf8");
    } catch {
      committed = undefined;
    }
    if (committed !== written) {
      mkdirSync(dirname(fixture), { recursive: true });
      writeFileSync(fixture, written);
    }
    expect(committed === written, `${fixture} was stale and has been rewritten: review and commit it`).toBe(true);
  });
});
