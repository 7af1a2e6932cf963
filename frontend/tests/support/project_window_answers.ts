// The back end's answers a project window asks for as it opens, by request kind, for tests in jsdom and (as
// JSON) in Chromium: its document with the facts derived from it, its view state and the engine's state.
import type { Diagnostic, DocumentView } from "../../src/backend/protocol/answers";
import type { LoadFailure } from "../../src/vocabulary/load_failures";
import { documentAnswer, documentView } from "./document_builder";
import { fakeProjectId, ok, type FakeReply } from "./fake_backend";
import { engineState } from "./process_builder";

export interface ProjectWindowParts {
  document?: DocumentView;
  diagnostics?: Diagnostic[];
  // Load failures make the engine active for the project, as only the active project has them.
  loadFailures?: LoadFailure[];
  // Whether the audio engine runs this project.
  active?: boolean;
  dirty?: boolean;
}

export function projectWindowAnswers(parts: ProjectWindowParts = {}): Record<string, FakeReply> {
  const active = parts.active ?? (parts.loadFailures ?? []).length > 0;
  return {
    "project.document": ok(documentAnswer(parts.document ?? documentView(), 1)),
    "project.view_state": ok({ type: "view_state", view_state: { expanded_folders: [] } }),
    "project.history": ok({ type: "history", labels: { undo: null, redo: null } }),
    "project.diagnostics": ok({ type: "diagnostics", diagnostics: parts.diagnostics ?? [] }),
    "project.channel_upmixes": ok({ type: "channel_upmixes", upmixes: [] }),
    "project.clip_contexts": ok({ type: "clip_contexts", contexts: [] }),
    "project.clip_timings": ok({ type: "clip_timings", timings: { clips: {}, timings: {}, tempi: {} } }),
    "project.failed_asset_scans": ok({ type: "failed_asset_scans", assets: [] }),
    "project.is_dirty": ok({ type: "dirty", dirty: parts.dirty ?? false }),
    "project.display_name": ok({ type: "display_name", name: "Song" }),
    "project.path": ok({ type: "path", path: null }),
    // The toolbar's: a development build.
    distribution_channel: ok({ type: "distribution_channel", channel: null }),
    vessik_version: ok({ type: "vessik_version", version: "0.22.0" }),
    "audio_engine.state": ok({
      type: "audio_engine",
      audio_engine: engineState({
        project: active ? fakeProjectId : null,
        load_failures: parts.loadFailures ?? [],
      }),
    }),
  };
}
