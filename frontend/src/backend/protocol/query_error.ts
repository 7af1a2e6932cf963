// The `error` of a refused query: tagged by "type" with the kind's details, or only a message when the back
// end could not write its answer (a path that is not UTF-8, for one).
import type {
  AssetId,
  ChannelId,
  ClipId,
  ClipInputId,
  CoreInputId,
  InstanceId,
  ModulatorId,
  StepId,
} from "./values";

export type QueryError =
  | { type: "unknown_project" }
  | { type: "output_device_list" }
  | { type: "example_list"; reason: string }
  | { type: "unknown_clip"; clip: ClipId }
  | { type: "unknown_instance"; clip: ClipId; instance: InstanceId }
  | { type: "unknown_core_input"; clip: ClipId; input: CoreInputId }
  | { type: "unknown_input"; clip: ClipId; input: ClipInputId }
  | { type: "unknown_modulator"; clip: ClipId; modulator: ModulatorId }
  | { type: "unknown_channel"; clip: ClipId; channel: ChannelId }
  | { type: "unknown_step"; clip: ClipId; channel: ChannelId; step: StepId }
  | { type: "nothing_to_copy" }
  | { type: "not_a_device"; clip: ClipId; channel: ChannelId; step: StepId }
  | { type: "unknown_param"; clip: ClipId; param: string }
  | { type: "audio_beyond_frame_range"; clip: ClipId }
  | { type: "unknown_asset"; asset: AssetId }
  | { type: "project_not_saved" }
  | { type: "relative_asset_path"; path: string }
  | { type: "unreadable_asset"; path: string; reason: string }
  | { type: "asset_channel_out_of_range"; path: string; channel: number; channels: number }
  | { type: "asset_frames_out_of_range"; path: string; start: number; end: number; frames: number };

export type QueryErrorKind = QueryError["type"];

export interface MessageOnlyQueryError {
  message: string;
}

export type QueryFailure = QueryError | MessageOnlyQueryError;

export const queryErrorKinds: readonly QueryErrorKind[] = [
  "unknown_project",
  "output_device_list",
  "example_list",
  "unknown_clip",
  "unknown_instance",
  "unknown_core_input",
  "unknown_input",
  "unknown_modulator",
  "unknown_channel",
  "unknown_step",
  "unknown_param",
  "nothing_to_copy",
  "not_a_device",
  "audio_beyond_frame_range",
  "unknown_asset",
  "project_not_saved",
  "relative_asset_path",
  "unreadable_asset",
  "asset_channel_out_of_range",
  "asset_frames_out_of_range",
];
