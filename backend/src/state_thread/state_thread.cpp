// Starting and joining the state thread. The thread owns its body, and with it the back end and the job
// receiver; dropping the StateThread blocks until the thread has ended.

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

void* run_state_thread(void* argument)
{
    std::unique_ptr<base::MoveOnlyFunction<void()>> body(
        static_cast<base::MoveOnlyFunction<void()>*>(argument));
    name_this_thread(state_thread_name);
    (*body)();
    return &normal_end;
}

} // namespace

StateThread::StateThread(base::MoveOnlyFunction<void()> stop, pthread_t thread) noexcept
    : stop_(std::move(stop)), thread_(thread)
{
}

StateThread::StateThread(StateThread&& other) noexcept
    : stop_(std::exchange(other.stop_, nullptr)), thread_(other.thread_)
{
}

StateThread::~StateThread()
{
    if (!stop_)
        return;
    stop_();
    void* result = nullptr;
    if (pthread_join(thread_, &result) != 0)
        base::fatal_stop(messages::join_failed);
    if (result != &normal_end)
        base::fatal_stop(messages::thread_panicked);
    stop_ = nullptr;
}

StateThread start_state_thread(base::MoveOnlyFunction<void()> body, base::MoveOnlyFunction<void()> stop)
{
    auto owned = std::make_unique<base::MoveOnlyFunction<void()>>(std::move(body));
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        base::fatal_stop(messages::spawn_failed);
    pthread_t thread{};
    const bool started = pthread_attr_setstacksize(&attributes, state_thread_stack_bytes) == 0 &&
                         pthread_create(&thread, &attributes, &run_state_thread, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        base::fatal_stop(messages::spawn_failed);
    owned.release(); // the thread owns it now
    return StateThread(std::move(stop), thread);
}

void state_thread_panicked() noexcept
{
    base::log::error(messages::log_target, messages::panicked_line);
    base::log::flush();
    std::abort();
}

} // namespace backend::state_thread
