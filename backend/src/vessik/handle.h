#pragma once
// The shell's handle on the back end: the state thread spawned with the back end's construction, the sender
// of its jobs, and the path of each query.

#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/protocol/request/query.h"
#include "backend/src/state_thread/start.h"
#include "backend/src/state_thread/state_thread.h"
#include "backend/src/vessik/job.h"

#include <memory>

namespace backend::vessik
{

// Builds the back end on the state thread (Vessik::create; tests pass their own).
using BuildVessik = state_thread::Build<Vessik>;

// What the shell keeps to send jobs. Any thread.
struct VessikHandle
{
    // Sends jobs; once the state thread has ended, a job sent is handed back unrun.
    JobSender job_sender;
    // The registry the back end made, for answering audio peaks off the state thread.
    std::shared_ptr<peaks::PeakCacheRegistry> peak_cache;

    // Any thread. The operation that answers `query` on the asking worker, which may block: an audio import
    // is listed there without asking the state thread, audio peaks are read there once a job has found the
    // asset's file, and any other query waits for a job that runs Vessik::query.
    protocol::answer::QueryAnswerFunction query(protocol::request::Query query);
};

struct SpawnedStateThread
{
    VessikHandle handle;
    state_thread::StateThread thread;
};

// Spawns the state thread with its start arguments (the shell's process-update sender, the example projects
// folder and the audio host) and returns once the back end is built.
SpawnedStateThread spawn_state_thread(state_thread::StartArguments arguments, BuildVessik build);
SpawnedStateThread spawn_state_thread(state_thread::StartArguments arguments);

} // namespace backend::vessik
