// The names of the events the back end sends to windows and the payloads of those the stores read. Each
// derived-fact event carries the complete current value.
import type {
  ChannelUpmix,
  ClipContexts,
  ClipState,
  ClipTimings,
  ClipTree,
  Diagnostic,
  DocumentProperties,
  HistoryLabels,
} from "./answers";
import type { AssetId, ClipId, FolderId, ProjectId } from "./values";

export const backendEventNames = [
  "document_changed",
  "history_changed",
  "history_diverged",
  "diagnostics_changed",
  "channel_upmixes_changed",
  "clip_contexts_changed",
  "clip_timings_changed",
  "failed_asset_scans_changed",
  "view_changed",
  "audio_engine_changed",
  "errors_changed",
  "settings_changed",
  "recents_changed",
  "menu_action",
] as const;

export type BackendEventName = (typeof backendEventNames)[number];

export interface LoggedError {
  id: number;
  message: string;
  // Where the error was logged.
  target: string;
  fields: { name: string; value: string }[];
  // Year-month-day "T" hour:minute:second, then anything.
  first_at: string;
  last_at: string;
  count: number;
}

export interface LoggedErrors {
  revision: number;
  entries: LoggedError[];
}

// What one applied change touched: a part is absent when unchanged; a clip is null when removed.
export interface DocumentUpdate {
  properties?: DocumentProperties;
  tree?: ClipTree;
  clips: Record<ClipId, ClipState | null>;
}

// `update` is absent when the back end couldn't write what the change touched. Revisions of one project count
// up by one per applied change.
export interface DocumentChanged {
  project: ProjectId;
  revision: number;
  update?: DocumentUpdate | null;
}

export type ViewChange = { type: "folder_expansion_changed"; folder: FolderId; expanded: boolean };

export interface ProjectEventPayloads {
  document_changed: DocumentChanged;
  history_changed: { project: ProjectId; labels: HistoryLabels };
  history_diverged: { project: ProjectId; message: string };
  diagnostics_changed: { project: ProjectId; diagnostics: Diagnostic[] };
  channel_upmixes_changed: { project: ProjectId; upmixes: ChannelUpmix[] };
  clip_contexts_changed: { project: ProjectId; contexts: ClipContexts[] };
  clip_timings_changed: { project: ProjectId; timings: ClipTimings };
  failed_asset_scans_changed: { project: ProjectId; assets: AssetId[] };
  // Other change types may come; readers ignore them.
  view_changed: { project: ProjectId; change: ViewChange | { type: string } };
}

export type ProjectEventName = keyof ProjectEventPayloads;
