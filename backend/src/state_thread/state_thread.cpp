// Spawning, running and joining the state thread. The spawner blocks until the back end is built; the state
// thread owns the back end and the job receiver; dropping the StateThread blocks until the thread has ended.

#include "backend/src/state_thread/state_thread.h"

#include "backend/src/state_thread/thread_name.h"
#include "base/src/log.h"

#include <cstdlib>
#include <utility>

namespace backend::state_thread
{
namespace
{

// Builds, tree walks and nested JSON recurse on the state thread: more than the system's default stack.
constexpr std::size_t state_thread_stack_bytes = std::size_t{8} << 20;

// The address a body that ended normally returns to its join.
char normal_end;

struct ThreadStart
{
    StateThreadStart start;
    BuildVessik build;
};

void* run_state_thread(void* argument)
{
    std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(argument));
    name_this_thread(state_thread_name);
    state_thread_main(std::move(owned->start), std::move(owned->build));
    return &normal_end;
}

} // namespace

StateThread::StateThread(JobSender job_sender, pthread_t thread) noexcept
    : job_sender_(std::move(job_sender)), thread_(thread)
{
}

StateThread::StateThread(StateThread&& other) noexcept
    : job_sender_(std::exchange(other.job_sender_, std::nullopt)), thread_(other.thread_)
{
}

StateThread::~StateThread()
{
    if (!job_sender_)
        return;
    // Handed back when the state thread has already ended; nothing is left to stop then.
    (void)job_sender_->send(std::nullopt);
    void* result = nullptr;
    if (pthread_join(thread_, &result) != 0)
        base::fatal_stop(messages::join_failed);
    if (result != &normal_end)
        base::fatal_stop(messages::thread_panicked);
    job_sender_.reset();
}

SpawnedStateThread spawn_state_thread(StartArguments arguments)
{
    return spawn_state_thread(std::move(arguments), [](StartArguments start, JobSender job_sender)
                              { return vessik::Vessik::create(std::move(start), std::move(job_sender)); });
}

SpawnedStateThread spawn_state_thread(StartArguments arguments, BuildVessik build)
{
    auto [job_sender, job_receiver] = make_channel<JobMessage>();
    auto [ready_sender, ready_receiver] = make_channel<std::shared_ptr<peaks::PeakCacheRegistry>>();
    auto start = std::make_unique<ThreadStart>(ThreadStart{
        StateThreadStart{std::move(arguments), job_sender, std::move(job_receiver), std::move(ready_sender)},
        std::move(build)});

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        base::fatal_stop(messages::spawn_failed);
    pthread_t thread{};
    const bool started = pthread_attr_setstacksize(&attributes, state_thread_stack_bytes) == 0 &&
                         pthread_create(&thread, &attributes, &run_state_thread, start.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        base::fatal_stop(messages::spawn_failed);
    start.release(); // the thread owns it now

    std::optional<std::shared_ptr<peaks::PeakCacheRegistry>> registry = ready_receiver.receive();
    if (!registry)
        base::fatal_stop(messages::build_panicked);
    VessikHandle handle{job_sender, std::move(*registry)};
    return SpawnedStateThread{std::move(handle), StateThread(std::move(job_sender), thread)};
}

void state_thread_main(StateThreadStart start, BuildVessik build) noexcept
{
    // The catch sits here, inside the frame that owns the start, so that a panic reaches the guard with the
    // ready sender still open: the spawner keeps waiting instead of stopping with its own message first.
    try
    {
        std::unique_ptr<vessik::Vessik> vessik =
            build(std::move(start.arguments), std::move(start.job_sender));
        base::check(vessik != nullptr, messages::build_panicked);
        // The spawner may be gone; the loop runs all the same.
        (void)start.ready_sender.send(vessik->peak_cache);
        state_thread_loop(*vessik, start.job_receiver);
    }
    catch (...)
    {
        state_thread_panicked();
    }
    // After the back end: the ready sender, then the receiver with the jobs still queued, unrun.
    {
        PeakCacheSender ready_sender = std::move(start.ready_sender);
    }
    JobReceiver job_receiver = std::move(start.job_receiver);
}

void state_thread_loop(vessik::Vessik& vessik, JobReceiver& receiver)
{
    for (;;)
    {
        std::optional<JobMessage> message = receiver.receive();
        if (!message || !*message)
            return;
        // Caught here, before the back end unwinds: a panic ends the process with the back end as it was.
        try
        {
            std::move(**message).run(vessik);
        }
        catch (...)
        {
            state_thread_panicked();
        }
    }
}

void state_thread_panicked() noexcept
{
    base::log::error(messages::log_target, messages::panicked_line);
    base::log::flush();
    std::abort();
}

} // namespace backend::state_thread
