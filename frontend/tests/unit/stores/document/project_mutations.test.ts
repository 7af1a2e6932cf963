// Every project mutation the front end builds, one of each of the 86 actions, made through its edit method
// where it has one and recorded as the shell receives it or as the builder holds it. The record is
// testdata/protocol/project_mutations.json, which the back end's tests read through its project mutation
// reader, so a record the back end would refuse fails there; this test fails when the file no longer matches.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { mutateProject } from "../../../../src/backend/client";
import type { ProjectMutation, ProjectMutationAction } from "../../../../src/backend/protocol/project_mutation";
import { editMethods } from "../../../../src/stores/document/edit_methods";
import { reloadAsset } from "../../../../src/stores/document/document_actions";
import { saveProjectAs } from "../../../../src/stores/document/project_save";
import { TransactionBuilder } from "../../../../src/stores/document/transaction_builder";
import { installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";

const fixture = fileURLToPath(new URL("../../../../../testdata/protocol/project_mutations.json", import.meta.url));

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

// Every action, so that the check below notices one the fixture leaves out.
const allActions: { [A in ProjectMutationAction]: true } = {
  undo: true,
  redo: true,
  save_as: true,
  transaction: true,
  import_asset: true,
  reload_asset: true,
  document_insert_new_clip: true,
  document_remove_entries: true,
  document_insert_folder: true,
  document_move_entries: true,
  document_rename_folder: true,
  document_set_name: true,
  document_set_authors: true,
  document_set_description: true,
  document_set_sample_rate: true,
  document_set_context_value: true,
  set_folder_expansion: true,
  clip_rename: true,
  clip_set_description: true,
  clip_set_color: true,
  clip_set_public: true,
  audio_set_head_start: true,
  audio_set_body_start: true,
  audio_set_tail_start: true,
  audio_set_tail_end: true,
  audio_set_load_mode: true,
  notes_insert: true,
  notes_remove: true,
  notes_move: true,
  notes_resize: true,
  notes_set_velocity: true,
  notes_set_body_length: true,
  sequence_insert_stage: true,
  sequence_remove_stage: true,
  sequence_move_stage: true,
  choice_insert_option: true,
  choice_remove_option: true,
  choice_move_option: true,
  choice_set_mode: true,
  loop_set_mode: true,
  loop_replace_child: true,
  stack_insert_layer: true,
  stack_remove_layer: true,
  stack_move_layer: true,
  timeline_insert_lane: true,
  timeline_remove_lane: true,
  timeline_move_lane: true,
  timeline_rename_lane: true,
  timeline_name_lane_after: true,
  timeline_set_body_length: true,
  timeline_place_clip: true,
  timeline_remove_item: true,
  timeline_move_item: true,
  timeline_copy_item: true,
  insert_input: true,
  remove_input: true,
  move_input: true,
  rename_input: true,
  set_input_description: true,
  set_input_setting: true,
  insert_modulator: true,
  remove_modulator: true,
  rename_modulator: true,
  connect_source: true,
  disconnect_source: true,
  set_modulation_mapping: true,
  set_input_value: true,
  set_input_base: true,
  clear_instance_context: true,
  clear_input_base: true,
  mixer_insert_channel: true,
  mixer_remove_channel: true,
  mixer_rename_channel: true,
  mixer_set_channel_data_type: true,
  mixer_insert_output: true,
  mixer_remove_output: true,
  mixer_insert_device: true,
  mixer_paste_devices: true,
  mixer_remove_step: true,
  mixer_move_step: true,
  mixer_move_to_parent: true,
  mixer_set_step_bypassed: true,
  mixer_set_step_label: true,
  connect_channel: true,
  disconnect_channel: true,
  connect_instance_outputs: true,
};

// One call of each edit method, in the table's order.
function everyEdit(edits: TransactionBuilder): void {
  edits.renameClip(clip, "Kick");
  edits.setClipDescription(clip, "Four on the floor");
  edits.setClipColor(clip, { palette_index: 5 });
  edits.setClipPublic(clip, true);
  edits.importAsset("/home/ada/Samples/kick.wav");
  edits.insertNewClip({ kind: "audio", asset_id: asset }, folder, 0);
  edits.removeEntries([{ type: "clip", id: clip }]);
  edits.insertFolder("Drums", null, 2);
  edits.insertInput(clip, "decimal", 0);
  edits.removeInput(clip, input);
  edits.moveInput(clip, input, 1);
  edits.renameInput(clip, input, "Cutoff");
  edits.setInputDescription(clip, input, "Filter cutoff");
  edits.setInputSetting(clip, input, { type: "default", value: { type: "decimal", value: 0.5 } });
  edits.patchInsertModulator(clip, "lfo", 0);
  edits.patchRemoveModulator(clip, modulator);
  edits.patchRenameModulator(clip, modulator, "Wobble");
  edits.connectSource(
    clip,
    { type: "input", input },
    { type: "instance_input", instance, input },
    { type: "number", depth: 0.5 },
  );
  edits.disconnectSource(clip, { type: "modulator", modulator }, { type: "device_param", channel, step, param: "q" });
  edits.setModulationMapping(
    clip,
    { type: "modulator", modulator },
    { type: "modulator_param", modulator, param: "rate" },
    { type: "bool" },
  );
  edits.setInputValue(clip, { type: "core_input", input: "gain" }, { type: "decimal", value: -6 });
  edits.setInputBase(
    clip,
    { type: "instance_context", instance, context: "tempo" },
    { type: "context", context: "tempo" },
  );
  edits.clearInputBase(clip, { type: "instance_input", instance, input });
  edits.clearInstanceContext(clip, instance, "tempo");
  edits.insertChannel(clip, null, 0, { type: "audio", value: "stereo" });
  edits.removeChannel(clip, channel);
  edits.renameChannel(clip, channel, "Drums");
  edits.setChannelDataType(clip, channel, { type: "notes" });
  edits.insertOutput(clip, channel);
  edits.removeOutput(clip, channel);
  edits.mixerInsertDevice(clip, channel, "to_stereo", 0);
  edits.mixerPasteDevices(clip, channel, step, "devices", 2);
  edits.mixerRemoveStep(clip, channel, step);
  edits.mixerMoveStep(clip, channel, step, 2);
  edits.mixerMoveToParent(clip, channel, step);
  edits.mixerSetStepBypassed(clip, channel, step, true);
  edits.mixerSetStepLabel(clip, channel, step, null);
  edits.connectChannel(clip, { type: "instance_output", instance, output: "main" }, channel);
  edits.disconnectChannel(clip, { type: "core_output", output: "main" }, channel);
  edits.connectInstanceOutputs(clip, instance);
  edits.audioSetHeadStart(clip, 0);
  edits.audioSetBodyStart(clip, 1024);
  edits.audioSetTailStart(clip, 44100);
  edits.audioSetTailEnd(clip, 48000);
  edits.audioSetLoadMode(clip, { type: "stream", prefetch_ms: 250 });
  edits.notesInsert(clip, note, 1.5, 0.25, 60, 0.8);
  edits.notesRemove(clip, note);
  edits.notesMove(clip, note, 2, 62.5);
  edits.notesResize(clip, note, 0.5);
  edits.notesSetVelocity(clip, note, 1);
  edits.notesSetBodyLength(clip, 16);
  edits.sequenceInsertStage(clip, other, 0);
  edits.removeStage(clip, instance);
  edits.moveStage(clip, instance, 1);
  edits.choiceInsertOption(clip, other, 0);
  edits.removeOption(clip, instance);
  edits.moveOption(clip, instance, 2);
  edits.choiceSetMode(clip, { type: "random" });
  edits.loopSetMode(clip, { type: "count" });
  edits.loopReplaceChild(clip, other);
  edits.stackInsertLayer(clip, other, 0);
  edits.removeLayer(clip, instance);
  edits.moveLayer(clip, instance, 1);
  edits.timelinePlaceClip(clip, other, lane, 4);
  edits.timelineInsertLane(clip, 0);
  edits.timelineRenameLane(clip, lane, "Bass");
  edits.timelineNameLaneAfter(clip, lane, other);
  edits.removeItem(clip, instance);
  edits.moveEntries([{ type: "folder", id: folder }], null, null);
  edits.renameFolder(folder, "Percussion");
  edits.setName("Song");
  edits.setAuthors(["Ada Lovelace", "Alan Turing"]);
  edits.setDescription("A first song.");
  edits.setSampleRate("48000");
  edits.setContextValue("tempo", { type: "decimal", value: 120 });
}

// The records editors send without an edit method.
const rawMutations: ProjectMutation[] = [
  { action: "undo" },
  { action: "redo" },
  { action: "set_folder_expansion", folder, expanded: true },
  { action: "timeline_remove_lane", timeline: clip, lane },
  { action: "timeline_move_lane", timeline: clip, lane, index: 3 },
  { action: "timeline_set_body_length", timeline: clip, beats: 32 },
  { action: "timeline_move_item", timeline: clip, instance, lane, beats: 8.5 },
  { action: "timeline_copy_item", timeline: clip, instance, copy: id(13), lane, beats: 12 },
];

let fake: FakeBackend;
beforeAll(() => {
  // Identifiers the methods make come in a fixed order, so the record does not change from run to run.
  let made = 0x100;
  vi.spyOn(crypto, "randomUUID").mockImplementation(() => id(made++) as ReturnType<typeof crypto.randomUUID>);
  fake = installFakeBackend({ label: project });
  for (const action of ["transaction", "save_as", "reload_asset", ...rawMutations.map((m) => m.action)]) {
    fake.onMutation(`project.${action}`, ok({ changed: true, revision: 1 }));
  }
});
afterAll(() => {
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("the project mutations the front end builds", () => {
  it("cover every action and match the shared protocol fixture", async () => {
    const methods = new TransactionBuilder(project);
    everyEdit(methods);
    expect(methods.operations.map((record) => record.action)).toEqual(
      Object.values(editMethods).map((method) => method.action),
    );

    // A group whose later records use what earlier ones made.
    const group = new TransactionBuilder(project);
    const newLane = group.timelineInsertLane(clip, 0);
    group.timelineNameLaneAfter(clip, newLane, other);
    const placed = group.timelinePlaceClip(clip, other, newLane, 0);
    group.push({ action: "timeline_move_item", timeline: clip, instance: placed, lane: newLane, beats: 4 });
    await group.commit("Add Lane");
    await saveProjectAs(project, "/home/ada/Song");
    await reloadAsset(project, asset);
    for (const mutation of rawMutations) await mutateProject(project, mutation);

    const sent = fake.requests.map((request) => (request.request as { mutation: ProjectMutation }).mutation);
    const records = [...methods.operations, ...sent];
    expect(records.map((record) => record.action).sort()).toEqual(Object.keys(allActions).sort());

    const written = `${JSON.stringify(records, null, 2)}\n`;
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
