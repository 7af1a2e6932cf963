// The names of the events the back end sends to windows. Their payloads are typed by the store that reads
// each one; the error log's is here because the client answers it too.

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
