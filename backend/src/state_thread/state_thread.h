#pragma once
// The state thread "vessik-state": it builds the back end, then runs the jobs that other threads send, one at
// a time in the order they arrive, until the stop message. Other threads reach the back end only through the
// job channel; the shell keeps the handle to send jobs and the StateThread to stop and join it.

#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/protocol/request/query.h"
#include "backend/src/state_thread/channel.h"
#include "backend/src/state_thread/messages.h"
#include "backend/src/state_thread/start.h"
#include "backend/src/vessik/vessik.h"

#include "base/src/move_only_function.h"
#include "base/src/stop.h"

#include <memory>
#include <optional>
#include <pthread.h>
#include <string_view>

namespace backend::state_thread
{

// The full name, in log lines; the system keeps at most 15 bytes of a thread's name.
inline constexpr std::string_view state_thread_name = "vessik-state";

// Builds the back end on the state thread (Vessik::create; tests pass their own).
using BuildVessik = base::MoveOnlyFunction<std::unique_ptr<vessik::Vessik>(StartArguments, JobSender)>;

using PeakCacheSender = Sender<std::shared_ptr<peaks::PeakCacheRegistry>>;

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

struct SpawnedStateThread;

// The state thread's join handle. Dropping it sends the stop message, which lets the jobs queued before it
// run, and waits without a time limit for the thread to end.
class StateThread
{
public:
    StateThread(StateThread&& other) noexcept;
    StateThread& operator=(StateThread&&) = delete;
    ~StateThread();

private:
    friend SpawnedStateThread spawn_state_thread(StartArguments arguments, BuildVessik build);
    StateThread(JobSender job_sender, pthread_t thread) noexcept;

    std::optional<JobSender> job_sender_;
    pthread_t thread_{};
};

struct SpawnedStateThread
{
    VessikHandle handle;
    StateThread thread;
};

// Spawns the state thread with its start arguments (the shell's process-update sender, the example projects
// folder and the audio host) and returns once the back end is built.
SpawnedStateThread spawn_state_thread(StartArguments arguments, BuildVessik build);
SpawnedStateThread spawn_state_thread(StartArguments arguments);

// What the state thread starts with.
struct StateThreadStart
{
    StartArguments arguments;
    JobSender job_sender;
    JobReceiver job_receiver;
    PeakCacheSender ready_sender;
};

// State thread: its whole body. Builds the back end, sends its registry on the ready channel, runs the job
// loop, then releases the back end, the ready sender and the job receiver (with the jobs still queued,
// unrun). An exception escaping the build or a job is a panic: the abort guard ends the process.
void state_thread_main(StateThreadStart start, BuildVessik build) noexcept;

// State thread. Runs jobs in arrival order until the stop message, or until no sender is left.
void state_thread_loop(vessik::Vessik& vessik, JobReceiver& receiver);

// The abort guard: logs the panic at error level, flushes the log and ends the process at once.
[[noreturn]] void state_thread_panicked() noexcept;

// Blocks until the reply arrives. A channel closed without one (the state thread ended, or the job was
// released unrun) stops the program: the shell's query workers finish before it stops the state thread.
template <class T> T await_reply(Receiver<T>& receiver)
{
    std::optional<T> reply = receiver.receive();
    if (!reply)
        base::fatal_stop(messages::reply_channel_closed);
    return std::move(*reply);
}

} // namespace backend::state_thread
