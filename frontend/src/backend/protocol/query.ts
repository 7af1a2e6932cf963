// The argument `query` of the back end's `query` command.
import type { AssetId, ChannelId, ClipId, InputPath, ProjectId, StepId } from "./values";

export type AudioEngineQuery = { action: "state" };
export type AssetQuery = { action: "audio_import" };

export type ProjectQuery =
  | { action: "document" }
  | { action: "revision" }
  | { action: "view_state" }
  | { action: "path" }
  | { action: "display_name" }
  | { action: "is_dirty" }
  | { action: "history" }
  | { action: "clipboard_content"; clip: ClipId; channel: ChannelId; after: StepId | null; text: string }
  | { action: "copy_devices"; clip: ClipId; channel: ChannelId; steps: StepId[] }
  | { action: "input_path_name"; clip: ClipId; target: InputPath }
  | { action: "diagnostics" }
  | { action: "channel_upmixes" }
  | { action: "clip_contexts" }
  | { action: "clip_timings" }
  | { action: "handed_tempo"; clip: ClipId }
  | { action: "failed_asset_scans" }
  | {
      action: "audio_peaks";
      asset: AssetId;
      // Frames, whole numbers.
      start: number;
      duration: number;
      // Columns, a whole number.
      pixels: number;
      normalize: boolean;
      channel: number;
    };

export type Query =
  | { scope: "audio_engine"; query: AudioEngineQuery }
  | { scope: "project"; id: ProjectId; query: ProjectQuery }
  | { scope: "asset"; path: string; query: AssetQuery }
  | { scope: "recents" }
  | { scope: "examples" }
  | { scope: "distribution_channel" }
  | { scope: "vessik_version" }
  | { scope: "audio_extensions" }
  | { scope: "contexts" }
  | { scope: "settings" }
  | { scope: "output_devices" };
