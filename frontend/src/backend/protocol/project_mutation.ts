// One edit of an open project: the `mutation` of a project-scope mutation and each element of a transaction,
// in the back end's order of actions. New entities' identifiers are made here and used by the back end as
// sent. Indices and frame positions are whole numbers; beats, pitches, velocities and depths any number. A
// name, label, parent or index given as null means none (no name; the top level; after the last entry).
import type {
  AssetId,
  ChannelId,
  ChannelSource,
  ChannelType,
  ChoiceMode,
  ClipColor,
  ClipId,
  ClipInputId,
  ClipTreeEntry,
  ContextKind,
  DeviceKind,
  FolderId,
  InputKind,
  InputPath,
  InputSetting,
  InstanceId,
  LaneId,
  LoadMode,
  LoopMode,
  ModulationMapping,
  ModulatorId,
  ModulatorKind,
  NewClipArgs,
  NoteId,
  SampleRate,
  ScalarValue,
  Source,
  StepId,
} from "./values";

export type ProjectMutation =
  | { action: "undo" }
  | { action: "redo" }
  | { action: "save_as"; path: string }
  | { action: "transaction"; description: string; mutations: ProjectMutation[] }
  | { action: "import_asset"; id: AssetId; path: string }
  | { action: "reload_asset"; id: AssetId }
  | {
      action: "document_insert_new_clip";
      id: ClipId;
      args: NewClipArgs;
      parent: FolderId | null;
      index: number | null;
    }
  | { action: "document_remove_entries"; entries: ClipTreeEntry[] }
  | { action: "document_insert_folder"; id: FolderId; name: string; parent: FolderId | null; index: number | null }
  | { action: "document_move_entries"; entries: ClipTreeEntry[]; new_parent: FolderId | null; index: number | null }
  | { action: "document_rename_folder"; folder: FolderId; name: string }
  | { action: "document_set_name"; name: string }
  | { action: "document_set_authors"; authors: string[] }
  | { action: "document_set_description"; description: string }
  | { action: "document_set_sample_rate"; sample_rate: SampleRate }
  | { action: "document_set_context_value"; context: ContextKind; value: ScalarValue }
  | { action: "set_folder_expansion"; folder: FolderId; expanded: boolean }
  | { action: "clip_rename"; clip: ClipId; name: string | null }
  | { action: "clip_set_description"; clip: ClipId; description: string }
  | { action: "clip_set_color"; clip: ClipId; color: ClipColor }
  | { action: "clip_set_public"; clip: ClipId; public: boolean }
  | { action: "audio_set_head_start"; clip: ClipId; sample: number }
  | { action: "audio_set_body_start"; clip: ClipId; sample: number }
  | { action: "audio_set_tail_start"; clip: ClipId; sample: number }
  | { action: "audio_set_tail_end"; clip: ClipId; sample: number }
  | { action: "audio_set_load_mode"; clip: ClipId; load: LoadMode }
  | {
      action: "notes_insert";
      clip: ClipId;
      note: NoteId;
      start_beats: number;
      length_beats: number;
      pitch: number;
      velocity: number;
    }
  | { action: "notes_remove"; clip: ClipId; note: NoteId }
  | { action: "notes_move"; clip: ClipId; note: NoteId; start_beats: number; pitch: number }
  | { action: "notes_resize"; clip: ClipId; note: NoteId; length_beats: number }
  | { action: "notes_set_velocity"; clip: ClipId; note: NoteId; velocity: number }
  | { action: "notes_set_body_length"; clip: ClipId; beats: number }
  | { action: "sequence_insert_stage"; sequence: ClipId; clip: ClipId; instance: InstanceId; index: number }
  | { action: "sequence_remove_stage"; sequence: ClipId; instance: InstanceId }
  | { action: "sequence_move_stage"; sequence: ClipId; instance: InstanceId; index: number }
  | { action: "choice_insert_option"; choice: ClipId; clip: ClipId; instance: InstanceId; index: number }
  | { action: "choice_remove_option"; choice: ClipId; instance: InstanceId }
  | { action: "choice_move_option"; choice: ClipId; instance: InstanceId; index: number }
  | { action: "choice_set_mode"; choice: ClipId; mode: ChoiceMode }
  | { action: "loop_set_mode"; loop: ClipId; mode: LoopMode }
  | { action: "loop_replace_child"; loop: ClipId; child: ClipId; instance: InstanceId }
  | { action: "stack_insert_layer"; stack: ClipId; clip: ClipId; instance: InstanceId; index: number }
  | { action: "stack_remove_layer"; stack: ClipId; instance: InstanceId }
  | { action: "stack_move_layer"; stack: ClipId; instance: InstanceId; index: number }
  | { action: "timeline_insert_lane"; timeline: ClipId; lane: LaneId; index: number }
  | { action: "timeline_remove_lane"; timeline: ClipId; lane: LaneId }
  | { action: "timeline_move_lane"; timeline: ClipId; lane: LaneId; index: number }
  | { action: "timeline_rename_lane"; timeline: ClipId; lane: LaneId; name: string | null }
  | { action: "timeline_name_lane_after"; timeline: ClipId; lane: LaneId; clip: ClipId }
  | { action: "timeline_set_body_length"; timeline: ClipId; beats: number }
  | { action: "timeline_place_clip"; timeline: ClipId; clip: ClipId; instance: InstanceId; lane: LaneId; beats: number }
  | { action: "timeline_remove_item"; timeline: ClipId; instance: InstanceId }
  | { action: "timeline_move_item"; timeline: ClipId; instance: InstanceId; lane: LaneId; beats: number }
  | {
      action: "timeline_copy_item";
      timeline: ClipId;
      instance: InstanceId;
      copy: InstanceId;
      lane: LaneId;
      beats: number;
    }
  | { action: "insert_input"; clip: ClipId; id: ClipInputId; kind: InputKind; index: number }
  | { action: "remove_input"; clip: ClipId; input: ClipInputId }
  | { action: "move_input"; clip: ClipId; input: ClipInputId; index: number }
  | { action: "rename_input"; clip: ClipId; input: ClipInputId; name: string | null }
  | { action: "set_input_description"; clip: ClipId; input: ClipInputId; description: string }
  | { action: "set_input_setting"; clip: ClipId; input: ClipInputId; setting: InputSetting }
  | { action: "insert_modulator"; clip: ClipId; id: ModulatorId; kind: ModulatorKind; index: number }
  | { action: "remove_modulator"; clip: ClipId; modulator: ModulatorId }
  | { action: "rename_modulator"; clip: ClipId; modulator: ModulatorId; name: string | null }
  | { action: "connect_source"; clip: ClipId; source: Source; target: InputPath; mapping: ModulationMapping }
  | { action: "disconnect_source"; clip: ClipId; source: Source; target: InputPath }
  | { action: "set_modulation_mapping"; clip: ClipId; source: Source; target: InputPath; mapping: ModulationMapping }
  | { action: "set_input_value"; clip: ClipId; target: InputPath; value: ScalarValue }
  | { action: "set_input_base"; clip: ClipId; target: InputPath; source: Source }
  | { action: "clear_instance_context"; clip: ClipId; instance: InstanceId; context: ContextKind }
  | { action: "clear_input_base"; clip: ClipId; target: InputPath }
  | {
      action: "mixer_insert_channel";
      clip: ClipId;
      id: ChannelId;
      name: string | null;
      index: number;
      data_type: ChannelType;
    }
  | { action: "mixer_remove_channel"; clip: ClipId; channel: ChannelId }
  | { action: "mixer_rename_channel"; clip: ClipId; channel: ChannelId; name: string | null }
  | { action: "mixer_set_channel_data_type"; clip: ClipId; channel: ChannelId; data_type: ChannelType }
  | { action: "mixer_insert_output"; clip: ClipId; channel: ChannelId }
  | { action: "mixer_remove_output"; clip: ClipId; channel: ChannelId }
  | { action: "mixer_insert_device"; clip: ClipId; channel: ChannelId; kind: DeviceKind; index: number; step: StepId }
  | {
      action: "mixer_paste_devices";
      clip: ClipId;
      channel: ChannelId;
      after: StepId | null;
      text: string;
      steps: StepId[];
    }
  | { action: "mixer_remove_step"; clip: ClipId; channel: ChannelId; step: StepId }
  | { action: "mixer_move_step"; clip: ClipId; channel: ChannelId; step: StepId; to_index: number }
  | { action: "mixer_move_to_parent"; clip: ClipId; channel: ChannelId; step: StepId; to_stereo: StepId }
  | { action: "mixer_set_step_bypassed"; clip: ClipId; channel: ChannelId; step: StepId; bypassed: boolean }
  | { action: "mixer_set_step_label"; clip: ClipId; channel: ChannelId; step: StepId; label: string | null }
  | { action: "connect_channel"; clip: ClipId; source: ChannelSource; channel: ChannelId }
  | { action: "disconnect_channel"; clip: ClipId; source: ChannelSource; channel: ChannelId }
  | { action: "connect_instance_outputs"; clip: ClipId; instance: InstanceId };

export type ProjectMutationAction = ProjectMutation["action"];
