#pragma once
// The back end's own subscriber of the Workspace store: it keeps the recent projects, the asset-file checks,
// the cache of audio peaks and the audio engine in step with every change of the open projects. State
// thread, inside the Workspace store's notification: the workspace is readable, the stores it writes are
// free.

#include "backend/src/asset_file_checks/jobs.h"
#include "backend/src/asset_file_checks/running_checks.h"
#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/recents/recents.h"
#include "backend/src/vessik/job.h"
#include "backend/src/workspace/workspace.h"
#include "base/src/move_only_function.h"

#include <optional>

namespace backend::vessik
{

// Starts a check of the project's asset files on a thread of its own; nothing waits for it.
using StartAssetFileCheck = base::MoveOnlyFunction<void(const protocol::ProjectId&)>;

// Sends each of a check's jobs on `jobs`, as a job on this back end's Workspace and settings stores.
asset_file_checks::CheckJobSender check_job_sender(JobSender jobs);

// The back end's own: a check thread started through `jobs`, or another pass asked of one that runs.
StartAssetFileCheck asset_file_check_starter(JobSender jobs, asset_file_checks::SharedRunningChecks running);

// What the subscriber keeps in step.
struct WorkspaceFollowers
{
    audio_engine::AudioEngineStore& engine;
    recents::RecentsStore& recents;
    peaks::PeakCacheRegistry& peak_cache;
    StartAssetFileCheck& start_asset_file_check;
};

// Per change, in list order: the automatic activation, the project's folder added to the recent projects,
// an asset-file check started, then by kind the engine's request and the peak-cache work (the cache's lock
// held for the table work only, never across a store write). Never fails: what cannot be done is logged or
// dropped.
void on_workspace_changed(const WorkspaceFollowers& followers, const workspace::Workspace& workspace,
                          const std::optional<workspace::WorkspaceChanges>& changes);

} // namespace backend::vessik
