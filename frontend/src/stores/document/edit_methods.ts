// The edit methods that the transaction builder and the document actions share: one table gives each
// method's action, its record's fields in argument order and the field it fills itself with a new
// identifier; both families of methods are generated from it and typed by their `ProjectMutation` record.
import type { ProjectMutation, ProjectMutationAction } from "../../backend/protocol/project_mutation";
import type { StepId } from "../../backend/protocol/values";
import {
  newAssetId,
  newChannelId,
  newClipId,
  newFolderId,
  newInputId,
  newInstanceId,
  newLaneId,
  newModulatorId,
  newStepId,
} from "./identifiers";

type RecordOf<A extends ProjectMutationAction> = Extract<ProjectMutation, { action: A }>;
type FieldOf<A extends ProjectMutationAction> = Exclude<keyof RecordOf<A>, "action"> & string;

// `made`: the field the method fills with `make()` instead of taking it as an argument. "one" returns the
// identifier; "hidden" returns nothing; "count" takes a count in the field's place and fills it with that
// many identifiers, which it returns.
interface EditMethodRow<A extends ProjectMutationAction = ProjectMutationAction> {
  readonly action: A;
  readonly fields: readonly FieldOf<A>[];
  readonly made?: { readonly field: FieldOf<A>; readonly returns: Returns; make(): string };
}

type MethodTable = { readonly [method: string]: { [A in ProjectMutationAction]: EditMethodRow<A> }[ProjectMutationAction] };

type Returns = "one" | "hidden" | "count";

// Literal `returns` types, which the method types read.
function made<F extends string>(field: F, make: () => string) {
  return { field, make, returns: "one" } as const;
}

function madeHidden<F extends string>(field: F, make: () => string) {
  return { field, make, returns: "hidden" } as const;
}

function madeCount<F extends string>(field: F, make: () => string) {
  return { field, make, returns: "count" } as const;
}

export const editMethods = {
  renameClip: { action: "clip_rename", fields: ["clip", "name"] },
  setClipDescription: { action: "clip_set_description", fields: ["clip", "description"] },
  setClipColor: { action: "clip_set_color", fields: ["clip", "color"] },
  setClipPublic: { action: "clip_set_public", fields: ["clip", "public"] },
  importAsset: { action: "import_asset", fields: ["id", "path"], made: made("id", newAssetId) },
  insertNewClip: {
    action: "document_insert_new_clip",
    fields: ["id", "args", "parent", "index"],
    made: made("id", newClipId),
  },
  removeEntries: { action: "document_remove_entries", fields: ["entries"] },
  insertFolder: {
    action: "document_insert_folder",
    fields: ["id", "name", "parent", "index"],
    made: made("id", newFolderId),
  },
  insertInput: { action: "insert_input", fields: ["clip", "id", "kind", "index"], made: made("id", newInputId) },
  removeInput: { action: "remove_input", fields: ["clip", "input"] },
  moveInput: { action: "move_input", fields: ["clip", "input", "index"] },
  renameInput: { action: "rename_input", fields: ["clip", "input", "name"] },
  setInputDescription: { action: "set_input_description", fields: ["clip", "input", "description"] },
  setInputSetting: { action: "set_input_setting", fields: ["clip", "input", "setting"] },
  patchInsertModulator: {
    action: "insert_modulator",
    fields: ["clip", "id", "kind", "index"],
    made: made("id", newModulatorId),
  },
  patchRemoveModulator: { action: "remove_modulator", fields: ["clip", "modulator"] },
  patchRenameModulator: { action: "rename_modulator", fields: ["clip", "modulator", "name"] },
  connectSource: { action: "connect_source", fields: ["clip", "source", "target", "mapping"] },
  disconnectSource: { action: "disconnect_source", fields: ["clip", "source", "target"] },
  setModulationMapping: { action: "set_modulation_mapping", fields: ["clip", "source", "target", "mapping"] },
  setInputValue: { action: "set_input_value", fields: ["clip", "target", "value"] },
  setInputBase: { action: "set_input_base", fields: ["clip", "target", "source"] },
  clearInputBase: { action: "clear_input_base", fields: ["clip", "target"] },
  clearInstanceContext: { action: "clear_instance_context", fields: ["clip", "instance", "context"] },
  insertChannel: {
    action: "mixer_insert_channel",
    fields: ["clip", "id", "name", "index", "data_type"],
    made: made("id", newChannelId),
  },
  removeChannel: { action: "mixer_remove_channel", fields: ["clip", "channel"] },
  renameChannel: { action: "mixer_rename_channel", fields: ["clip", "channel", "name"] },
  setChannelDataType: { action: "mixer_set_channel_data_type", fields: ["clip", "channel", "data_type"] },
  insertOutput: { action: "mixer_insert_output", fields: ["clip", "channel"] },
  removeOutput: { action: "mixer_remove_output", fields: ["clip", "channel"] },
  mixerInsertDevice: {
    action: "mixer_insert_device",
    fields: ["clip", "channel", "kind", "index", "step"],
    made: made("step", newStepId),
  },
  mixerPasteDevices: {
    action: "mixer_paste_devices",
    fields: ["clip", "channel", "after", "text", "steps"],
    made: madeCount("steps", newStepId),
  },
  mixerRemoveStep: { action: "mixer_remove_step", fields: ["clip", "channel", "step"] },
  mixerMoveStep: { action: "mixer_move_step", fields: ["clip", "channel", "step", "to_index"] },
  mixerMoveToParent: {
    action: "mixer_move_to_parent",
    fields: ["clip", "channel", "step", "to_stereo"],
    made: madeHidden("to_stereo", newStepId),
  },
  mixerSetStepBypassed: { action: "mixer_set_step_bypassed", fields: ["clip", "channel", "step", "bypassed"] },
  mixerSetStepLabel: { action: "mixer_set_step_label", fields: ["clip", "channel", "step", "label"] },
  connectChannel: { action: "connect_channel", fields: ["clip", "source", "channel"] },
  disconnectChannel: { action: "disconnect_channel", fields: ["clip", "source", "channel"] },
  connectInstanceOutputs: { action: "connect_instance_outputs", fields: ["clip", "instance"] },
  audioSetHeadStart: { action: "audio_set_head_start", fields: ["clip", "sample"] },
  audioSetBodyStart: { action: "audio_set_body_start", fields: ["clip", "sample"] },
  audioSetTailStart: { action: "audio_set_tail_start", fields: ["clip", "sample"] },
  audioSetTailEnd: { action: "audio_set_tail_end", fields: ["clip", "sample"] },
  audioSetLoadMode: { action: "audio_set_load_mode", fields: ["clip", "load"] },
  notesInsert: {
    action: "notes_insert",
    fields: ["clip", "note", "start_beats", "length_beats", "pitch", "velocity"],
  },
  notesRemove: { action: "notes_remove", fields: ["clip", "note"] },
  notesMove: { action: "notes_move", fields: ["clip", "note", "start_beats", "pitch"] },
  notesResize: { action: "notes_resize", fields: ["clip", "note", "length_beats"] },
  notesSetVelocity: { action: "notes_set_velocity", fields: ["clip", "note", "velocity"] },
  notesSetBodyLength: { action: "notes_set_body_length", fields: ["clip", "beats"] },
  sequenceInsertStage: {
    action: "sequence_insert_stage",
    fields: ["sequence", "clip", "instance", "index"],
    made: made("instance", newInstanceId),
  },
  removeStage: { action: "sequence_remove_stage", fields: ["sequence", "instance"] },
  moveStage: { action: "sequence_move_stage", fields: ["sequence", "instance", "index"] },
  choiceInsertOption: {
    action: "choice_insert_option",
    fields: ["choice", "clip", "instance", "index"],
    made: made("instance", newInstanceId),
  },
  removeOption: { action: "choice_remove_option", fields: ["choice", "instance"] },
  moveOption: { action: "choice_move_option", fields: ["choice", "instance", "index"] },
  choiceSetMode: { action: "choice_set_mode", fields: ["choice", "mode"] },
  loopSetMode: { action: "loop_set_mode", fields: ["loop", "mode"] },
  loopReplaceChild: {
    action: "loop_replace_child",
    fields: ["loop", "child", "instance"],
    made: made("instance", newInstanceId),
  },
  stackInsertLayer: {
    action: "stack_insert_layer",
    fields: ["stack", "clip", "instance", "index"],
    made: made("instance", newInstanceId),
  },
  removeLayer: { action: "stack_remove_layer", fields: ["stack", "instance"] },
  moveLayer: { action: "stack_move_layer", fields: ["stack", "instance", "index"] },
  timelinePlaceClip: {
    action: "timeline_place_clip",
    fields: ["timeline", "clip", "instance", "lane", "beats"],
    made: made("instance", newInstanceId),
  },
  timelineInsertLane: {
    action: "timeline_insert_lane",
    fields: ["timeline", "lane", "index"],
    made: made("lane", newLaneId),
  },
  timelineRenameLane: { action: "timeline_rename_lane", fields: ["timeline", "lane", "name"] },
  timelineNameLaneAfter: { action: "timeline_name_lane_after", fields: ["timeline", "lane", "clip"] },
  removeItem: { action: "timeline_remove_item", fields: ["timeline", "instance"] },
  moveEntries: { action: "document_move_entries", fields: ["entries", "new_parent", "index"] },
  renameFolder: { action: "document_rename_folder", fields: ["folder", "name"] },
  setName: { action: "document_set_name", fields: ["name"] },
  setAuthors: { action: "document_set_authors", fields: ["authors"] },
  setDescription: { action: "document_set_description", fields: ["description"] },
  setSampleRate: { action: "document_set_sample_rate", fields: ["sample_rate"] },
  setContextValue: { action: "document_set_context_value", fields: ["context", "value"] },
} as const satisfies MethodTable;

export type EditMethodName = keyof typeof editMethods;
type MethodRow<M extends EditMethodName> = (typeof editMethods)[M];
type ActionOf<M extends EditMethodName> = MethodRow<M>["action"];
type MadeOf<M extends EditMethodName> = MethodRow<M> extends { made: infer D } ? D : undefined;
type MadeField<M extends EditMethodName> = MadeOf<M> extends { field: infer F } ? F : never;

// A table row that leaves a field of its record out would build records the back end refuses; this fails to
// compile when one does.
type MissingFields = {
  [M in EditMethodName]: Exclude<FieldOf<ActionOf<M>>, MethodRow<M>["fields"][number]>;
}[EditMethodName];
const everyFieldListed: [MissingFields] extends [never] ? true : MissingFields = true;
void everyFieldListed;

type ArgsFrom<R, Fields, Made> = Fields extends readonly [infer Head, ...infer Tail]
  ? Head extends keyof R
    ? Head extends Made
      ? Made extends { returns: "count" }
        ? [count: number, ...ArgsFrom<R, Tail, Made>]
        : ArgsFrom<R, Tail, Made>
      : [R[Head], ...ArgsFrom<R, Tail, Made>]
    : never
  : [];

export type EditArgs<M extends EditMethodName> = ArgsFrom<
  RecordOf<ActionOf<M>>,
  MethodRow<M>["fields"],
  MadeField<M> | (MadeOf<M> extends { returns: "count" } ? { returns: "count" } : never)
>;

export type EditResult<M extends EditMethodName> =
  MadeOf<M> extends { returns: "one" } ? string : MadeOf<M> extends { returns: "count" } ? StepId[] : void;

// The record and the result of one call of an edit method.
export function buildEdit<M extends EditMethodName>(
  method: M,
  args: EditArgs<M>,
): { record: RecordOf<ActionOf<M>>; result: EditResult<M> } {
  const row: {
    fields: readonly string[];
    made?: { readonly field: string; readonly returns: Returns; make(): string };
  } = editMethods[method];
  const record: Record<string, unknown> = { action: editMethods[method].action };
  let result: unknown;
  let next = 0;
  for (const field of row.fields) {
    const maker = row.made;
    if (maker?.field !== field) {
      record[field] = (args as readonly unknown[])[next++];
    } else if (maker.returns === "count") {
      const count = (args as readonly unknown[])[next++];
      if (typeof count !== "number" || !Number.isInteger(count) || count < 0) {
        throw new Error(`${method} needs a whole count of new identifiers, not ${String(count)}`);
      }
      record[field] = result = Array.from({ length: count }, () => maker.make());
    } else {
      record[field] = maker.make();
      if (maker.returns === "one") result = record[field];
    }
  }
  return { record: record as RecordOf<ActionOf<M>>, result: result as EditResult<M> };
}

// Every edit method: the builder's return their result at once, the document actions once the edit is applied.
export type EditMethods<Async extends boolean> = {
  [M in EditMethodName]: (...args: EditArgs<M>) => Async extends true ? Promise<EditResult<M>> : EditResult<M>;
};

// Each method builds its record and returns what `send` makes of the record and the method's result.
export function makeEditMethods<Async extends boolean>(
  send: (record: ProjectMutation, result: unknown) => unknown,
): EditMethods<Async> {
  const methods: Record<string, (...args: unknown[]) => unknown> = {};
  for (const method of Object.keys(editMethods) as EditMethodName[]) {
    methods[method] = (...args) => {
      const { record, result } = buildEdit(method, args as never);
      return send(record, result);
    };
  }
  return methods as unknown as EditMethods<Async>;
}
