#pragma once
// The jobs the window-event handler queues when a project window gains the focus or is destroyed. Made on
// the main thread, run on the state thread; neither sends anything to a window.

#include "backend/src/asset_file_checks/asset_file_check.h"
#include "backend/src/protocol/project_id.h"
#include "backend/src/vessik/job.h"

#include <pthread.h>

namespace bridge::store_events
{

// Records the project as the focused one (a refusal is logged by the workspace layer), then starts a check
// of its asset files, unwaited, so that files changed while the window was in the background are seen.
// `start` starts the check thread; tests count its calls.
backend::vessik::Job focus_recheck_job(backend::protocol::ProjectId project,
                                       backend::asset_file_checks::StartThread start = &pthread_create);

// Removes the project from the workspace, unless it is gone already: its window was destroyed because the
// project had been removed.
backend::vessik::Job close_window_project_job(backend::protocol::ProjectId project);

} // namespace bridge::store_events
