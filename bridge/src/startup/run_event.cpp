#include "bridge/src/startup/run_event.h"

#include "bridge/src/commands/blocking_pool.h"
#include "bridge/src/startup/state_thread_slot.h"

namespace bridge::startup
{

void on_run_event(const platform::AppHandle& app, const platform::RunEvent&)
{
    auto* slot = app.state<StateThreadSlot>();
    if (slot == nullptr)
        return;
    std::optional<backend::state_thread::StateThread> thread = slot->take();
    if (!thread)
        return;
    // The workers may still await answers from the state thread: they finish first and take no more.
    if (auto* pool = app.state<commands::BlockingPool>())
        pool->drain();
    // Releasing it sends the stop message after the jobs queued so far and joins the thread.
    thread.reset();
}

} // namespace bridge::startup
