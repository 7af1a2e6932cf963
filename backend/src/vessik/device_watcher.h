#pragma once
// The output-device watcher: a thread ("device-watch") that polls for the two device changes the platform
// does not report to the running stream, the device's own rate and the stream's buffer size moving, and asks
// the state thread to restart the loop when it sees one. It reaches the back end only through jobs; the
// platform query, which may be slow, runs on its own thread. Never joined: it ends at the first poll after
// the state thread stops taking jobs. It stands with the back end's assembly, whose engine its jobs reach.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/vessik/job.h"
#include "parvo/src/host/host.h"

#include <chrono>
#include <memory>
#include <pthread.h>

namespace backend::vessik
{

inline constexpr std::chrono::milliseconds device_watch_interval = std::chrono::seconds(1);

// Starts a thread as pthread_create does; tests make it fail.
using StartWatcherThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// State thread, while the back end is built. Starts the watcher, which shares the host (a poll may still be
// querying it after the back end is gone); a thread that cannot start is logged and the back end goes on
// without one. Answers whether it started.
bool spawn_device_watcher(const JobSender& job_sender, std::shared_ptr<parvo::host::Host> host,
                          std::chrono::milliseconds interval = device_watch_interval,
                          StartWatcherThread start = &pthread_create);

// The watcher's body, on the calling thread: a poll every `interval` until the state thread no longer
// answers one.
void device_watch_loop(JobSender job_sender, parvo::host::Host& host, std::chrono::milliseconds interval);

// Restarts the loop to follow the device, unless the run `run_id` names was already replaced.
Job follow_device_job(audio_engine::LoopRunId run_id);

} // namespace backend::vessik
