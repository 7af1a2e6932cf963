// The argument `mutation` of the back end's `mutate` command.
import type { ProjectMutation } from "./project_mutation";
import type { OutputDevice, ProjectId } from "./values";

export type WorkspaceMutation =
  | { action: "new_project" }
  | { action: "open_project"; path: string }
  | { action: "open_copy"; path: string };

export type RecentsMutation = { action: "clear" } | { action: "remove_unavailable" };

export type AudioEngineMutation =
  | { action: "activate_project"; project: ProjectId }
  | { action: "set_device_sample_rate"; sample_rate: number };

export type SettingsMutation =
  | { action: "set_default_authors"; authors: string[] }
  // null: the system's default device.
  | { action: "set_output_device"; device: OutputDevice | null }
  // Frames, at least 1; null: the device's own buffer size.
  | { action: "set_buffer_size"; size: number | null };

export type Mutation =
  | { scope: "project"; id: ProjectId; mutation: ProjectMutation }
  | { scope: "audio_engine"; mutation: AudioEngineMutation }
  | { scope: "workspace"; mutation: WorkspaceMutation }
  | { scope: "recents"; mutation: RecentsMutation }
  | { scope: "settings"; mutation: SettingsMutation };
