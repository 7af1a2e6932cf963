#pragma once
// The state thread "vessik-state": it builds the back end, then runs the jobs that other threads send, one at
// a time in the order they arrive, until the stop message. Other threads reach the back end only through the
// job channel; the shell keeps the sender to send jobs and the StateThread to stop and join it. The back
// end's type, `Target`, is the assembly's; the state thread knows it only as a BackEnd.

#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/state_thread/back_end.h"
#include "backend/src/state_thread/channel.h"
#include "backend/src/state_thread/job.h"
#include "backend/src/state_thread/messages.h"
#include "backend/src/state_thread/start.h"

#include "base/src/move_only_function.h"
#include "base/src/stop.h"

#include <concepts>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <utility>

namespace backend::state_thread
{

// The full name, in log lines; the system keeps at most 15 bytes of a thread's name.
inline constexpr std::string_view state_thread_name = "vessik-state";

// Builds the back end on the state thread (the assembly's own construction; tests pass their own).
template <class Target>
using Build = base::MoveOnlyFunction<std::unique_ptr<Target>(StartArguments, JobSender<Target>)>;

using PeakCacheSender = Sender<std::shared_ptr<peaks::PeakCacheRegistry>>;

class StateThread;

// Starts the state thread on `body`, with its name and the stack it needs, and returns its join handle, which
// calls `stop` when dropped. A thread that cannot start stops the program.
StateThread start_state_thread(base::MoveOnlyFunction<void()> body, base::MoveOnlyFunction<void()> stop);

// The state thread's join handle. Dropping it sends the stop message, which lets the jobs queued before it
// run, and waits without a time limit for the thread to end.
class StateThread
{
public:
    StateThread(StateThread&& other) noexcept;
    StateThread& operator=(StateThread&&) = delete;
    ~StateThread();

private:
    friend StateThread start_state_thread(base::MoveOnlyFunction<void()> body,
                                          base::MoveOnlyFunction<void()> stop);
    StateThread(base::MoveOnlyFunction<void()> stop, pthread_t thread) noexcept;

    // Sends the stop message; empty once moved from or joined.
    base::MoveOnlyFunction<void()> stop_;
    pthread_t thread_{};
};

template <class Target> struct SpawnedStateThread
{
    // Sends jobs; once the state thread has ended, a job sent is handed back unrun.
    JobSender<Target> job_sender;
    // The registry the back end made, for answering audio peaks off the state thread.
    std::shared_ptr<peaks::PeakCacheRegistry> peak_cache;
    StateThread thread;
};

// What the state thread starts with.
template <class Target> struct StateThreadStart
{
    StartArguments arguments;
    JobSender<Target> job_sender;
    JobReceiver<Target> job_receiver;
    PeakCacheSender ready_sender;
};

// The abort guard: logs the panic at error level, flushes the log and ends the process at once.
[[noreturn]] void state_thread_panicked() noexcept;

// State thread. Runs jobs in arrival order until the stop message, or until no sender is left.
template <class Target> void state_thread_loop(Target& target, JobReceiver<Target>& receiver)
{
    for (;;)
    {
        std::optional<JobMessage<Target>> message = receiver.receive();
        if (!message || !*message)
            return;
        // Caught here, before the back end unwinds: a panic ends the process with the back end as it was.
        try
        {
            std::move(**message).run(target);
        }
        catch (...)
        {
            state_thread_panicked();
        }
    }
}

// State thread: its whole body. Builds the back end, sends its registry on the ready channel, runs the job
// loop, then releases the back end, the ready sender and the job receiver (with the jobs still queued,
// unrun). An exception escaping the build or a job is a panic: the abort guard ends the process.
template <std::derived_from<BackEnd> Target>
void state_thread_main(StateThreadStart<Target> start, Build<Target> build) noexcept
{
    // The catch sits here, inside the frame that owns the start, so that a panic reaches the guard with the
    // ready sender still open: the spawner keeps waiting instead of stopping with its own message first.
    try
    {
        std::unique_ptr<Target> target = build(std::move(start.arguments), std::move(start.job_sender));
        base::check(target != nullptr, messages::build_panicked);
        // The spawner may be gone; the loop runs all the same.
        (void)start.ready_sender.send(target->peak_cache_registry());
        state_thread_loop(*target, start.job_receiver);
    }
    catch (...)
    {
        state_thread_panicked();
    }
    // After the back end: the ready sender, then the receiver with the jobs still queued, unrun.
    {
        PeakCacheSender ready_sender = std::move(start.ready_sender);
    }
    JobReceiver<Target> job_receiver = std::move(start.job_receiver);
}

// Spawns the state thread with its start arguments (the shell's process-update sender, the example projects
// folder and the audio host) and returns once the back end is built.
template <std::derived_from<BackEnd> Target>
SpawnedStateThread<Target> spawn_state_thread(StartArguments arguments, Build<Target> build)
{
    auto [job_sender, job_receiver] = make_channel<JobMessage<Target>>();
    auto [ready_sender, ready_receiver] = make_channel<std::shared_ptr<peaks::PeakCacheRegistry>>();
    StateThread thread = start_state_thread(
        [start = StateThreadStart<Target>{std::move(arguments), job_sender, std::move(job_receiver),
                                          std::move(ready_sender)},
         build = std::move(build)]() mutable { state_thread_main(std::move(start), std::move(build)); },
        // Handed back when the state thread has already ended; nothing is left to stop then.
        [stop = job_sender]() mutable { (void)stop.send(std::nullopt); });

    std::optional<std::shared_ptr<peaks::PeakCacheRegistry>> registry = ready_receiver.receive();
    if (!registry)
        base::fatal_stop(messages::build_panicked);
    return SpawnedStateThread<Target>{std::move(job_sender), std::move(*registry), std::move(thread)};
}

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
